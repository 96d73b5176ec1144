/*
 * Renders note lists offline into a stereo Mix and then processes that mix. make_mix sizes the
 * buffers. render_notes adds one instrument's notes at a time to Left and Right and to the Reverb
 * and Echo send buffers. Kicks also lower the shared Duck envelope, which ducked instruments
 * multiply by, so kick notes must be rendered before those instruments. apply_sends turns the send
 * buffers into echo and reverb, so it needs every note rendered first, and compress_bus scales the
 * result in place. All noise comes from one xorshift state in Mix, so output repeats exactly only
 * if notes are rendered in the same order.
 */
#include "content/synth.h"

#include <cmath>

static const float Pi = 3.14159265358979f;
static const float TwoPi = 6.28318530717959f;

// Frames is seconds times SampleRate, rounded. Duck starts at 1, meaning no attenuation, and the
// other buffers start silent.
Mix make_mix(double seconds) {
    Mix mix;
    mix.Frames = static_cast<int64_t>(std::llround(seconds * SampleRate));
    size_t n = static_cast<size_t>(mix.Frames);
    mix.Left.assign(n, 0.0f);
    mix.Right.assign(n, 0.0f);
    mix.Reverb.assign(n, 0.0f);
    mix.Echo.assign(n, 0.0f);
    mix.Duck.assign(n, 1.0f);
    // Any non-zero start works; a xorshift state of zero would stay zero forever.
    mix.NoiseState = 0x2545f4914f6cdd1dULL;
    return mix;
}

// One xorshift64 step. The top 32 bits are read as a signed integer and scaled by 2^-31, giving
// [-1, 1). For example 0x80000000 maps to -1.0.
static float white(Mix* mix) {
    uint64_t x = mix->NoiseState;
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    mix->NoiseState = x;
    return static_cast<float>(static_cast<int32_t>(x >> 32)) * (1.0f / 2147483648.0f);
}

static float midi_hz(float pitch) {
    // Equal temperament around pitch 69 = 440 Hz: pitch 81 gives 880 and pitch 57 gives 220.
    return 440.0f * std::pow(2.0f, (pitch - 69.0f) / 12.0f);
}

// Band-limited sawtooth: the naive ramp with its step smoothed over one sample either side.
static float poly_blep(float t, float dt) {
    // t is the phase in cycles and dt the phase step per sample. Just after the wrap, t = 0
    // returns -1; just before it, t near 1 returns 1. Subtracting these from the ramp brings both
    // sides of the jump to 0.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

struct Osc {
    float Phase; // cycles, 0..1
};

static float saw(Osc* o, float hz) {
    float dt = hz / static_cast<float>(SampleRate);
    float v = 2.0f * o->Phase - 1.0f - poly_blep(o->Phase, dt);
    o->Phase += dt;
    // A single subtraction keeps the phase in [0, 1) only while hz is below SampleRate.
    if (o->Phase >= 1.0f) o->Phase -= 1.0f;
    return v;
}

static float sine(Osc* o, float hz) {
    // The value is taken before the phase advances, so a phase of 0 starts the wave at exactly 0.
    float v = std::sin(TwoPi * o->Phase);
    o->Phase += hz / static_cast<float>(SampleRate);
    if (o->Phase >= 1.0f) o->Phase -= 1.0f;
    return v;
}

// State-variable filter (trapezoidal integration), stable under fast cutoff changes.
struct Svf {
    float Ic1, Ic2; // integrator states
    float A1, A2, A3, K;
};

static void svf_tune(Svf* f, float hz, float q) {
    // The cutoff is clamped to [10 Hz, 0.45 x SampleRate]. tan grows without bound as the cutoff
    // nears half the sample rate.
    float nyq = 0.45f * static_cast<float>(SampleRate);
    if (hz > nyq) hz = nyq;
    if (hz < 10.0f) hz = 10.0f;
    float g = std::tan(Pi * hz / static_cast<float>(SampleRate));
    // K = 1/q is the damping: a higher q gives a smaller K and a sharper resonance. A1 to A3 are
    // the per-sample coefficients svf_run uses.
    f->K = 1.0f / q;
    f->A1 = 1.0f / (1.0f + g * (g + f->K));
    f->A2 = g * f->A1;
    f->A3 = g * f->A2;
}

// Runs one sample; writes the band-pass and high-pass outputs, returns the low-pass.
static float svf_run(Svf* f, float in, float* band, float* high) {
    float v3 = in - f->Ic2;
    float v1 = f->A1 * f->Ic1 + f->A2 * v3;
    float v2 = f->Ic2 + f->A2 * f->Ic1 + f->A3 * v3;
    // Trapezoidal update: each integrator's new state is twice its output minus its old state.
    f->Ic1 = 2.0f * v1 - f->Ic1;
    f->Ic2 = 2.0f * v2 - f->Ic2;
    *band = v1;
    *high = in - f->K * v1 - v2;
    return v2;
}

static float svf_low(Svf* f, float in) {
    float b, h;
    return svf_run(f, in, &b, &h);
}

// Attack-decay-sustain-release level at `t` seconds after the key went down, `held` seconds held.
static float adsr(float t, float held, float a, float d, float s, float r) {
    float level;
    // tt stops at the key-up time, so release decays from whatever level attack or decay had
    // reached. Decay falls exponentially toward s with time constant d.
    float tt = t < held ? t : held;
    if (tt < a)
        level = tt / a;
    else
        level = s + (1.0f - s) * std::exp(-(tt - a) / d);
    if (t > held) level *= std::exp(-(t - held) / r);
    return level;
}

// How long after its start a note still sounds.
static double tail_of(const Note& n) {
    // Drum and bell lengths are fixed and ignore Length. Held instruments add a release allowance
    // to Length. render_notes stops each note after this many seconds.
    switch (n.Instrument) {
    case InstKick:
        return 0.5;
    case InstSnare:
        return 0.4;
    case InstClap:
        return 0.5;
    case InstHat:
        return 0.15;
    case InstOpenHat:
        return 0.6;
    case InstCrash:
        return 3.0;
    case InstRiser:
        return n.Length + 0.05;
    case InstBell:
        return 4.0;
    case InstPluck:
        return 0.8;
    case InstPad:
        return n.Length + 1.6;
    case InstSub:
        return n.Length + 1.5;
    default:
        return n.Length + 0.6;
    }
}

struct Voice {
    Osc O[4];          // oscillators, used as each instrument needs
    Svf F[2];          // filters: left and right, or noise shaping
    float Hz;          // pitch of the note
    float Env;         // envelope level now (sustained instruments)
    float EnvStep;     // envelope change per sample until the next block
    float Vib;         // vibrato pitch factor, updated with the filters
    Osc Pads[4][3];    // chord oscillators: left, right, centre per note
    float ChordHz[4];  // chord pitches
    int32_t ChordSize; // notes in the chord
    float Pan;         // -1 left .. 1 right
    float Echo;        // delay send
    float Reverb;      // reverb send
    int32_t Ducked;    // follows the kick's sidechain
};

// One sample of a note at `t` seconds after its start, `i` samples in; writes the left and right signal.
// Sustained voices evaluate their envelope once per 16 samples and ramp linearly in between.
static float block_env(Voice* v, int64_t i, float t, float held, float a, float d, float s, float r) {
    // The level is set exactly every 16 samples from adsr, with a slope toward the level 16
    // samples later, so rounding drift is cleared each block. Env carries over between calls, so
    // calls must come in sample order.
    if ((i & 15) == 0) {
        float now = adsr(t, held, a, d, s, r);
        float next = adsr(t + 16.0f / static_cast<float>(SampleRate), held, a, d, s, r);
        v->Env = now;
        v->EnvStep = (next - now) * (1.0f / 16.0f);
    } else {
        v->Env += v->EnvStep;
    }
    return v->Env;
}

static void voice_sample(Mix* mix, const Note& n, Voice* v, float t, int64_t i, float* l, float* r) {
    float vel = n.Velocity;
    float hz = v->Hz;
    float held = static_cast<float>(n.Length);
    float out = 0.0f, out_r = 0.0f;
    int stereo = 0;
    // Moving filter cutoffs and vibrato are recomputed every 32 samples and held in between.
    bool retune = (i & 31) == 0;
    switch (n.Instrument) {
    case InstKick: {
        // The pitch sweeps from 166 Hz at t = 0 toward 46 Hz with a 30 ms time constant. The gate
        // fades linearly from 0.4 s to 0.45 s: at t = 0.425 the factor is 0.5.
        float f = 46.0f + 120.0f * std::exp(-t / 0.03f);
        float body = sine(&v->O[0], f) * std::exp(-t / 0.32f);
        float click = white(mix) * std::exp(-t / 0.004f) * 0.35f;
        out = vel * (body + click) * (t < 0.45f ? 1.0f : 0.0f) * (t > 0.4f ? (0.45f - t) / 0.05f : 1.0f);
        break;
    }
    case InstSnare: {
        if (t == 0.0f) svf_tune(&v->F[0], 3200.0f, 0.8f);
        float b, h;
        svf_run(&v->F[0], white(mix), &b, &h);
        float tone = sine(&v->O[0], 180.0f + 60.0f * std::exp(-t / 0.02f)) * std::exp(-t / 0.07f);
        out = vel * (0.6f * tone + 0.9f * (b + 0.4f * h) * std::exp(-t / 0.13f));
        break;
    }
    case InstClap: {
        if (t == 0.0f) svf_tune(&v->F[0], 1300.0f, 1.2f);
        float b, h;
        svf_run(&v->F[0], white(mix), &b, &h);
        // Three short bursts at 0, 11 and 22 ms are added on top of a slower 160 ms tail.
        float env = std::exp(-t / 0.16f);
        for (int k = 0; k < 3; k++) {
            float tk = t - 0.011f * static_cast<float>(k);
            if (tk >= 0.0f) env += std::exp(-tk / 0.006f);
        }
        out = vel * 1.6f * b * env;
        break;
    }
    case InstHat:
    case InstOpenHat: {
        if (t == 0.0f) svf_tune(&v->F[0], 7500.0f, 0.9f);
        float b, h;
        svf_run(&v->F[0], white(mix), &b, &h);
        float decay = n.Instrument == InstHat ? 0.03f : 0.22f;
        out = vel * 0.7f * h * std::exp(-t / decay);
        break;
    }
    case InstCrash: {
        if (t == 0.0f) svf_tune(&v->F[0], 4500.0f, 0.7f);
        float b, h;
        svf_run(&v->F[0], white(mix), &b, &h);
        out = vel * 0.6f * (h + 0.3f * b) * std::exp(-t / 0.9f);
        float b2, h2;
        // The right channel filters its own noise samples through F[1], which setup_voice tunes
        // slightly higher, so the two sides differ.
        svf_run(&v->F[1], white(mix), &b2, &h2);
        out_r = vel * 0.6f * (h2 + 0.3f * b2) * std::exp(-t / 0.9f);
        stereo = 1;
        break;
    }
    case InstRiser: {
        // x runs from 0 to 1 over the held time, so the cutoff sweeps from 300 Hz to 9000 Hz and
        // the gain rises as x squared. After key-up the riser is silent for the last 0.05 s of its
        // tail.
        float x = t / held;
        if (retune) svf_tune(&v->F[0], 300.0f * std::pow(30.0f, x), 2.5f);
        float b, h;
        svf_run(&v->F[0], white(mix), &b, &h);
        out = vel * b * x * x * (t < held ? 1.0f : 0.0f);
        break;
    }
    case InstBass: {
        // The cutoff starts at 390 + 1800 x Bright Hz and decays toward 90 Hz.
        if (retune) svf_tune(&v->F[0], 90.0f + (300.0f + 1800.0f * n.Bright) * std::exp(-t / 0.09f), 1.3f);
        float s = saw(&v->O[0], hz) * 0.7f + sine(&v->O[1], hz) * 0.8f;
        out = vel * svf_low(&v->F[0], s) * block_env(v, i, t, held, 0.004f, 0.3f, 0.8f, 0.05f);
        break;
    }
    case InstPad: {
        if (retune) {
            float cutoff = 400.0f + 3200.0f * n.Bright * (0.8f + 0.2f * std::sin(0.7f * t));
            svf_tune(&v->F[0], cutoff, 0.9f);
            svf_tune(&v->F[1], cutoff, 0.9f);
        }
        // Each chord note is two saws detuned apart, one per side, plus a centred third.
        float a = 0.0f, b = 0.0f;
        // ChordSize is at most 4 (the root plus up to three extras), matching the four rows of
        // Pads and ChordHz.
        for (int32_t k = 0; k < v->ChordSize; k++) {
            float f = v->ChordHz[k];
            float c = 0.5f * saw(&v->Pads[k][2], f);
            a += saw(&v->Pads[k][0], f * 0.9965f) + c;
            b += saw(&v->Pads[k][1], f * 1.0035f) + c;
        }
        float env = block_env(v, i, t, held, 0.25f, 1.0f, 0.85f, 0.5f) * vel * 0.22f;
        out = env * svf_low(&v->F[0], a);
        out_r = env * svf_low(&v->F[1], b);
        stereo = 1;
        break;
    }
    case InstLead: {
        // The vibrato depth ramps in linearly over the first 0.2 s.
        if (retune) v->Vib = 1.0f + 0.004f * std::sin(TwoPi * 5.5f * t) * (t > 0.2f ? 1.0f : t / 0.2f);
        float vib = v->Vib;
        if (retune) svf_tune(&v->F[0], 900.0f + (1500.0f + 3000.0f * n.Bright) * std::exp(-t / 0.25f), 1.1f);
        float s = saw(&v->O[0], hz * vib * 1.003f) + saw(&v->O[1], hz * vib * 0.997f);
        out = vel * 0.35f * svf_low(&v->F[0], s) * block_env(v, i, t, held, 0.006f, 0.25f, 0.7f, 0.12f);
        break;
    }
    case InstSoftLead: {
        if (retune) v->Vib = 1.0f + 0.003f * std::sin(TwoPi * 5.0f * t);
        float vib = v->Vib;
        float s = sine(&v->O[0], hz * vib) + 0.3f * sine(&v->O[1], 2.0f * hz * vib) +
                  0.1f * sine(&v->O[2], 3.0f * hz * vib);
        out = vel * 0.4f * s * block_env(v, i, t, held, 0.05f, 0.6f, 0.75f, 0.3f);
        break;
    }
    case InstPluck: {
        if (retune) svf_tune(&v->F[0], 400.0f + 5000.0f * n.Bright * std::exp(-t / 0.05f), 1.4f);
        float s = saw(&v->O[0], hz);
        out = vel * 0.45f * svf_low(&v->F[0], s) * std::exp(-t / 0.16f);
        break;
    }
    case InstBell: {
        // FM bell: a sine at 3.5 x hz modulates the carrier's phase with an index decaying from
        // 2.2. The carrier phase is advanced by hand, because the modulation is added inside sin.
        // A 2 ms linear attack avoids a click.
        float index = 2.2f * std::exp(-t / 0.5f);
        float mod = sine(&v->O[1], hz * 3.5f) * index;
        float ph = v->O[0].Phase;
        out =
            vel * 0.35f * std::sin(TwoPi * ph + mod) * std::exp(-t / 1.1f) * (t < 0.002f ? t / 0.002f : 1.0f);
        v->O[0].Phase += hz / static_cast<float>(SampleRate);
        if (v->O[0].Phase >= 1.0f) v->O[0].Phase -= 1.0f;
        break;
    }
    case InstSub: {
        out = vel * 0.5f * sine(&v->O[0], hz) * block_env(v, i, t, held, 0.4f, 1.0f, 1.0f, 0.5f);
        break;
    }
    default:
        break;
    }
    // Mono instruments copy their output to the right channel. Equal-power pan: Pan 0 gives both
    // gains of about 0.707, and Pan 1 gives left 0, right 1.
    if (!stereo) out_r = out;
    float gl = std::sqrt(0.5f * (1.0f - v->Pan)), gr = std::sqrt(0.5f * (1.0f + v->Pan));
    *l = out * gl;
    *r = out_r * gr;
}

static void setup_voice(const Note& n, Voice* v) {
    *v = Voice{};
    v->Hz = midi_hz(static_cast<float>(n.Pitch));
    v->Pan = 0.0f;
    switch (n.Instrument) {
    case InstKick:
        v->Reverb = 0.02f;
        break;
    case InstSnare:
        v->Reverb = 0.25f;
        break;
    case InstClap:
        v->Reverb = 0.3f;
        v->Pan = 0.05f;
        break;
    case InstHat:
        v->Pan = 0.25f;
        v->Reverb = 0.05f;
        break;
    case InstOpenHat:
        v->Pan = -0.2f;
        v->Reverb = 0.1f;
        break;
    case InstCrash:
        v->Reverb = 0.3f;
        break;
    case InstRiser:
        v->Reverb = 0.5f;
        v->Echo = 0.2f;
        break;
    case InstBass:
        v->Ducked = 1;
        break;
    case InstPad:
        v->Reverb = 0.35f;
        v->Ducked = 1;
        break;
    case InstLead:
        v->Reverb = 0.25f;
        v->Echo = 0.3f;
        break;
    case InstSoftLead:
        v->Reverb = 0.45f;
        v->Echo = 0.35f;
        break;
    case InstPluck:
        v->Reverb = 0.2f;
        v->Echo = 0.35f;
        // Odd pitches pan left and even pitches pan right.
        v->Pan = (n.Pitch % 2) ? -0.45f : 0.45f;
        v->Ducked = 1;
        break;
    case InstBell:
        v->Reverb = 0.5f;
        v->Echo = 0.25f;
        // For non-negative pitches, the remainder 0, 1 or 2 gives a pan of -0.3, 0 or 0.3.
        v->Pan = (n.Pitch % 3 - 1) * 0.3f;
        break;
    case InstSub:
        v->Reverb = 0.3f;
        break;
    default:
        break;
    }
    // Each voice starts its oscillators at a phase of its own, fixed by the note.
    for (int k = 0; k < 4; k++) v->O[k].Phase = static_cast<float>((n.Pitch * 7 + k * 13) % 17) / 17.0f;
    // The kick's sine body starts at phase 0, so its first sample is 0.
    if (n.Instrument == InstKick) v->O[0].Phase = 0.0f;
    v->ChordHz[0] = v->Hz;
    v->ChordSize = 1;
    for (int k = 0; k < 3; k++)
        if (n.Extra[k] > 0) v->ChordHz[v->ChordSize++] = midi_hz(static_cast<float>(n.Extra[k]));
    for (int k = 0; k < 4; k++)
        for (int j = 0; j < 3; j++) v->Pads[k][j].Phase = static_cast<float>((k * 5 + j * 7) % 11) / 11.0f;
    // Both filters get valid coefficients before first use, because percussion tunes F[0] only at
    // t == 0 and leaves F[1] untouched.
    svf_tune(&v->F[0], 1000.0f, 0.7f);
    svf_tune(&v->F[1], 1000.0f, 0.7f);
    if (n.Instrument == InstCrash) svf_tune(&v->F[1], 4700.0f, 0.7f);
}

void render_notes(Mix* mix, const std::vector<Note>& notes, int32_t instrument) {
    for (const Note& n : notes) {
        if (n.Instrument != instrument) continue;
        Voice v;
        setup_voice(n, &v);
        // first is the note's start frame and count its whole tail in samples.
        int64_t first = static_cast<int64_t>(std::llround(n.Start * SampleRate));
        int64_t count = static_cast<int64_t>(std::llround(tail_of(n) * SampleRate));
        for (int64_t k = 0; k < count; k++) {
            int64_t i = first + k;
            // Samples before frame 0 are dropped, and the note stops at the end of the mix.
            if (i < 0) continue;
            if (i >= mix->Frames) break;
            float t = static_cast<float>(k) / static_cast<float>(SampleRate);
            float l, r;
            voice_sample(mix, n, &v, t, k, &l, &r);
            // The last 5 ms of a note's tail fade to zero, so cutting it off never clicks.
            if (count - k < 220) {
                float fade = static_cast<float>(count - k) / 220.0f;
                l *= fade;
                r *= fade;
            }
            size_t s = static_cast<size_t>(i);
            if (v.Ducked) {
                // Duck at this frame already holds every dip from kicks rendered earlier.
                l *= mix->Duck[s];
                r *= mix->Duck[s];
            }
            mix->Left[s] += l;
            mix->Right[s] += r;
            float mono = 0.5f * (l + r);
            // Both sends take the mono sum, weighted by the voice's amounts.
            mix->Reverb[s] += mono * v.Reverb;
            mix->Echo[s] += mono * v.Echo;
            if (n.Instrument == InstKick && t < 0.4f) {
                // Sidechain: everything ducked dips with each kick and swells back.
                float duck =
                    1.0f - 0.55f * n.Velocity * (t < 0.004f ? t / 0.004f : std::exp(-(t - 0.004f) / 0.1f));
                // Taking the minimum lets overlapping kicks keep the deeper dip. For velocity 1:
                // at t = 0.004 s duck is 0.45, and at t = 0.104 s it is about 0.80.
                if (duck < mix->Duck[s]) mix->Duck[s] = duck;
            }
        }
    }
}

// A circular delay line with a one-pole low-pass in its feedback path.
struct Comb {
    std::vector<float> Buf;
    size_t Pos;
    float Store; // damping filter state
};

struct Allpass {
    std::vector<float> Buf;
    size_t Pos;
};

static float comb_run(Comb* c, float in, float feedback, float damp) {
    // Returns the sample written Buf.size() calls ago. With damp 0.3, Store takes 70% new and 30%
    // previous, dulling each recirculation.
    float out = c->Buf[c->Pos];
    c->Store = out * (1.0f - damp) + c->Store * damp;
    c->Buf[c->Pos] = in + c->Store * feedback;
    if (++c->Pos == c->Buf.size()) c->Pos = 0;
    return out;
}

static float allpass_run(Allpass* a, float in) {
    float buffered = a->Buf[a->Pos];
    // The input is subtracted from the delayed sample, and the input plus half the delayed sample
    // is stored back.
    float out = buffered - in;
    a->Buf[a->Pos] = in + buffered * 0.5f;
    if (++a->Pos == a->Buf.size()) a->Pos = 0;
    return out;
}

void apply_sends(Mix* mix, double echo_seconds) {
    // Ping-pong echo: the left tap feeds the right and back, darker with every repeat; it also feeds the
    // reverb.
    size_t d = static_cast<size_t>(std::llround(echo_seconds * SampleRate));
    std::vector<float> el(d, 0.0f), er(d, 0.0f);
    float lp_l = 0.0f, lp_r = 0.0f;
    size_t pos = 0;
    for (size_t i = 0; i < static_cast<size_t>(mix->Frames); i++) {
        // Echo input enters only the left line. Each line is fed from the other's low-passed
        // output at 0.42, so repeats alternate sides and lose treble each pass.
        float out_l = el[pos], out_r = er[pos];
        lp_l += 0.45f * (out_r - lp_l);
        lp_r += 0.45f * (out_l - lp_r);
        el[pos] = mix->Echo[i] + 0.42f * lp_l;
        er[pos] = 0.42f * lp_r;
        if (++pos == d) pos = 0;
        mix->Left[i] += 0.5f * out_l;
        mix->Right[i] += 0.5f * out_r;
        // Echo output is added to Reverb before the reverb loop below reads it, so the two passes
        // must run in this order.
        mix->Reverb[i] += 0.15f * (out_l + out_r);
    }

    // A plate-like reverb: eight damped combs in parallel, four allpasses in series, per side.
    static const int CombLengths[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static const int AllpassLengths[4] = {556, 441, 341, 225};
    const int Spread = 23;
    Comb combs[2][8];
    Allpass passes[2][4];
    for (int side = 0; side < 2; side++) {
        for (int k = 0; k < 8; k++) {
            // The right side's lines are Spread samples longer, so the two sides decorrelate.
            combs[side][k].Buf.assign(static_cast<size_t>(CombLengths[k] + side * Spread), 0.0f);
            combs[side][k].Pos = 0;
            combs[side][k].Store = 0.0f;
        }
        for (int k = 0; k < 4; k++) {
            passes[side][k].Buf.assign(static_cast<size_t>(AllpassLengths[k] + side * Spread), 0.0f);
            passes[side][k].Pos = 0;
        }
    }
    for (size_t i = 0; i < static_cast<size_t>(mix->Frames); i++) {
        // The reverb input is scaled by 0.03 before the eight combs add their outputs together.
        float in = mix->Reverb[i] * 0.03f;
        for (int side = 0; side < 2; side++) {
            float acc = 0.0f;
            for (int k = 0; k < 8; k++) acc += comb_run(&combs[side][k], in, 0.86f, 0.3f);
            for (int k = 0; k < 4; k++) acc = allpass_run(&passes[side][k], acc);
            (side == 0 ? mix->Left : mix->Right)[i] += acc;
        }
    }
}

void compress_bus(Mix* mix, float threshold_db, float ratio) {
    // One-pole coefficients with 10 ms attack and 150 ms release time constants, applied to the
    // mean square of both channels.
    float attack = 1.0f - std::exp(-1.0f / (0.010f * SampleRate));
    float release = 1.0f - std::exp(-1.0f / (0.150f * SampleRate));
    float level = 0.0f; // smoothed mean square
    for (size_t i = 0; i < static_cast<size_t>(mix->Frames); i++) {
        float l = mix->Left[i], r = mix->Right[i];
        float sq = 0.5f * (l * l + r * r);
        level += (sq > level ? attack : release) * (sq - level);
        // The 1e-12 floor keeps log10 finite on silence, giving -120 dB.
        float db = 10.0f * std::log10(level + 1e-12f);
        float over = db - threshold_db;
        if (over > 0.0f) {
            // Only the excess is reduced, by (1 - 1/ratio). With threshold -12, ratio 4 and level
            // -6 dB: over = 6, reduction = 4.5 dB, gain ≈ 0.596. Below threshold samples are
            // untouched, and no makeup gain is added.
            float gain = std::pow(10.0f, -over * (1.0f - 1.0f / ratio) / 20.0f);
            mix->Left[i] = l * gain;
            mix->Right[i] = r * gain;
        }
    }
}
