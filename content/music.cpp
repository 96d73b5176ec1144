// zavov-make-music OUT.wav: composes and renders the soundtrack, 205 s at 44.1 kHz, 16-bit stereo.
//
// The piece is in A minor at about 125 BPM. Its sections start exactly on the show's scene changes: each
// section has a whole number of bars and a tempo of its own (all within a beat per minute of 125), so every
// bar line of a section falls exactly on the grid that ends at the next change.
#include "content/loudness.h"
#include "content/synth.h"
#include "timeline/show_facts.h"

#include <cmath>
#include <cstdio>
#include <vector>

static const double SongSeconds = ShowEndMs / 1000.0;
static const double TargetLufs = -14.0;
static const double PeakLimitDb = -1.2; // true-peak bound we aim under, a little inside the -1 dBTP target

// One section a cut of the show; the close runs on at the show's tempo until the show ends.
static const int32_t SectionBars[] = {5, 25, 15, 15, 25, 15, 1, 6};
static const int32_t SectionCount = ShowCutCount;
static_assert(sizeof SectionBars / sizeof SectionBars[0] == ShowCutCount, "one bar count a section");
static const double CloseBar = BeatsPerBar * 60.0 / TempoBpm; // seconds

// Start of a section, seconds.
static double section_start(int32_t section) {
    return ShowCuts[section].Ms / 1000.0;
}

enum SectionName { Intro, Rise, Theme, Breakdown, Peak, Soft, Breath, Close };

static double bar_length(int32_t section) {
    if (section == SectionCount - 1) return CloseBar;
    return (section_start(section + 1) - section_start(section)) / SectionBars[section];
}

// Time of a bar (and 16th step within it) of a section.
static double at(int32_t section, int32_t bar, double step) {
    return section_start(section) + (bar + step / 16.0) * bar_length(section);
}

static double steps(int32_t section, double n) {
    return n * bar_length(section) / 16.0;
}

struct Chord {
    int32_t Voices[4]; // MIDI notes of the pad
    int32_t Root;      // bass note
};

enum ChordName { Am, F, C, G, E, Dm, Em };

static const Chord Chords[] = {
    {{57, 60, 64, 69}, 45}, // Am
    {{57, 60, 65, 69}, 41}, // F
    {{55, 60, 64, 67}, 48}, // C
    {{55, 59, 62, 67}, 43}, // G
    {{56, 59, 64, 68}, 40}, // E
    {{57, 62, 65, 69}, 38}, // Dm
    {{55, 59, 64, 67}, 40}, // Em
};

static const ChordName IntroChords[] = {Am, F, C, G, E};
static const ChordName MainLoop[] = {Am, F, C, G};
static const ChordName BreakLoop[] = {F, G, Em, Am};
static const ChordName SoftLoop[] = {Dm, Am, F, E};
static const ChordName CloseChords[] = {Am, F, C, G, Am, Am};

struct MelodyNote {
    int32_t Step;   // 16th within the bar
    int32_t Length; // 16ths
    int32_t Pitch;  // MIDI
};

// The theme, four bars over Am F C G, and its answer (same start, rising end). Length 0 ends a bar.
static const MelodyNote ThemeA[4][6] = {
    {{0, 3, 76}, {3, 3, 72}, {6, 2, 69}, {8, 4, 72}, {12, 4, 71}, {0, 0, 0}},
    {{0, 3, 72}, {3, 3, 69}, {6, 2, 65}, {8, 6, 69}, {14, 2, 72}, {0, 0, 0}},
    {{0, 3, 76}, {3, 3, 79}, {6, 2, 76}, {8, 4, 72}, {12, 4, 74}, {0, 0, 0}},
    {{0, 6, 74}, {6, 2, 71}, {8, 8, 67}, {0, 0, 0}},
};
static const MelodyNote ThemeB[4][6] = {
    {{0, 3, 76}, {3, 3, 72}, {6, 2, 69}, {8, 4, 72}, {12, 4, 71}, {0, 0, 0}},
    {{0, 3, 72}, {3, 3, 69}, {6, 2, 65}, {8, 6, 69}, {14, 2, 72}, {0, 0, 0}},
    {{0, 3, 79}, {3, 3, 76}, {6, 2, 72}, {8, 4, 76}, {12, 4, 79}, {0, 0, 0}},
    {{0, 3, 74}, {3, 3, 76}, {6, 2, 79}, {8, 8, 81}, {0, 0, 0}},
};
// The theme's turn before the breakdown, over Dm F E.
static const MelodyNote ThemeEnd[3][4] = {
    {{0, 8, 77}, {8, 8, 76}, {0, 0, 0}},
    {{0, 8, 72}, {8, 8, 69}, {0, 0, 0}},
    {{0, 16, 68}, {0, 0, 0}},
};
// Long notes over the breakdown's F G Em Am.
static const MelodyNote BreakLine[4][3] = {
    {{0, 8, 72}, {8, 8, 69}, {0, 0, 0}},
    {{0, 8, 71}, {8, 8, 74}, {0, 0, 0}},
    {{0, 16, 71}, {0, 0, 0}},
    {{0, 8, 72}, {8, 8, 76}, {0, 0, 0}},
};
// The low counter-line over Dm Am F E.
static const MelodyNote SoftLine[4][4] = {
    {{0, 6, 69}, {6, 2, 72}, {8, 8, 74}, {0, 0, 0}},
    {{0, 6, 72}, {6, 2, 71}, {8, 8, 69}, {0, 0, 0}},
    {{0, 6, 65}, {6, 2, 67}, {8, 8, 69}, {0, 0, 0}},
    {{0, 8, 68}, {8, 8, 71}, {0, 0, 0}},
};
// Bells over the close.
static const MelodyNote CloseBells[6][3] = {
    {{0, 8, 76}, {8, 8, 72}, {0, 0, 0}},
    {{0, 8, 72}, {8, 8, 69}, {0, 0, 0}},
    {{0, 8, 67}, {8, 8, 72}, {0, 0, 0}},
    {{0, 8, 71}, {8, 8, 74}, {0, 0, 0}},
    {{0, 16, 76}, {0, 0, 0}},
    {{0, 16, 69}, {0, 0, 0}},
};

static void add(std::vector<Note>* song, Instrument inst, double start, double length, int32_t pitch,
                float vel, float bright) {
    song->push_back(Note{inst, start, length, pitch, vel, bright, {0, 0, 0}});
}

template <size_t N>
static void melody_bar(std::vector<Note>* song, Instrument inst, int32_t s, int32_t bar,
                       const MelodyNote (&line)[N], int32_t transpose, float vel, float bright) {
    for (size_t k = 0; k < N && line[k].Length > 0; k++)
        add(song, inst, at(s, bar, line[k].Step), steps(s, line[k].Length) * 0.92, line[k].Pitch + transpose,
            vel, bright);
}

static void pad_bar(std::vector<Note>* song, int32_t s, int32_t bar, ChordName c, float vel, float bright) {
    const int32_t* v = Chords[c].Voices;
    song->push_back(
        Note{InstPad, at(s, bar, 0), bar_length(s) * 0.98, v[0], vel, bright, {v[1], v[2], v[3]}});
}

static void four_on_floor(std::vector<Note>* song, int32_t s, int32_t bar, float vel) {
    for (int32_t b = 0; b < 4; b++) add(song, InstKick, at(s, bar, 4 * b), 0.3, 36, vel, 0.0f);
}

// Offbeat bass: the "and" of every beat; `rolling` adds the 16th after it an octave up.
static void bass_bar(std::vector<Note>* song, int32_t s, int32_t bar, ChordName c, float vel, float bright,
                     bool rolling) {
    for (int32_t b = 0; b < 4; b++) {
        add(song, InstBass, at(s, bar, 4 * b + 2), steps(s, rolling ? 0.9 : 1.6), Chords[c].Root, vel,
            bright);
        if (rolling)
            add(song, InstBass, at(s, bar, 4 * b + 3), steps(s, 0.9), Chords[c].Root + 12, vel * 0.8f,
                bright);
    }
}

static void hats_bar(std::vector<Note>* song, int32_t s, int32_t bar, float offbeat, float sixteenths,
                     bool open) {
    for (int32_t st = 0; st < 16; st++) {
        if (st % 4 == 2 && offbeat > 0.0f)
            add(song, open ? InstOpenHat : InstHat, at(s, bar, st), 0.1, 0, offbeat, 0.0f);
        else if (sixteenths > 0.0f)
            add(song, InstHat, at(s, bar, st), 0.05, 0, sixteenths * (st % 2 ? 0.7f : 1.0f), 0.0f);
    }
}

static void arp_bar(std::vector<Note>* song, int32_t s, int32_t bar, ChordName c, float vel, float bright) {
    static const int32_t Order[16] = {0, 1, 2, 3, 2, 1, 0, 2, 1, 3, 2, 0, 3, 2, 1, 2};
    for (int32_t st = 0; st < 16; st++)
        add(song, InstPluck, at(s, bar, st), steps(s, 0.5), Chords[c].Voices[Order[st]] + 12, vel, bright);
}

// A snare roll over steps [from, to) of a bar, louder and denser towards its end.
static void roll(std::vector<Note>* song, int32_t s, int32_t bar, int32_t from, int32_t to, float vel) {
    for (int32_t st = from; st < to; st++) {
        float x = static_cast<float>(st - from + 1) / static_cast<float>(to - from);
        add(song, InstSnare, at(s, bar, st), 0.1, 0, vel * (0.4f + 0.6f * x), 0.0f);
    }
}

static std::vector<Note> compose() {
    std::vector<Note> song;

    // Intro: the chords swell in from nothing; a riser and hats lead into the first beat.
    for (int32_t bar = 0; bar < 5; bar++) {
        float x = static_cast<float>(bar) / 4.0f;
        pad_bar(&song, Intro, bar, IntroChords[bar], 0.35f + 0.45f * x, 0.12f + 0.35f * x);
        add(&song, InstSub, at(Intro, bar, 0), bar_length(Intro), Chords[IntroChords[bar]].Root - 12, 0.35f,
            0.0f);
    }
    add(&song, InstBell, at(Intro, 0, 0), 1.0, 76, 0.5f, 0.0f);
    add(&song, InstBell, at(Intro, 2, 0), 1.0, 72, 0.5f, 0.0f);
    add(&song, InstRiser, at(Intro, 3, 0), 2.0 * bar_length(Intro), 0, 0.5f, 0.0f);
    hats_bar(&song, Intro, 4, 0.0f, 0.25f, false);

    // Rise: the beat starts; hats and claps join after eight bars, the arpeggio after sixteen; a fill ends
    // it.
    add(&song, InstCrash, at(Rise, 0, 0), 1.0, 0, 0.8f, 0.0f);
    for (int32_t bar = 0; bar < 25; bar++) {
        ChordName c = bar < 24 ? MainLoop[bar % 4] : E;
        pad_bar(&song, Rise, bar, c, 0.5f, 0.3f + 0.2f * static_cast<float>(bar) / 24.0f);
        if (bar < 24) {
            float build = static_cast<float>(bar / 8) / 2.0f; // 0, 0.5, 1 over the three eight-bar steps
            four_on_floor(&song, Rise, bar, 0.8f + 0.2f * build);
            bass_bar(&song, Rise, bar, c, 0.6f + 0.3f * build, 0.15f + 0.5f * static_cast<float>(bar) / 24.0f,
                     false);
        } else {
            add(&song, InstKick, at(Rise, bar, 0), 0.3, 36, 1.0f, 0.0f);
            add(&song, InstKick, at(Rise, bar, 4), 0.3, 36, 1.0f, 0.0f);
            add(&song, InstBass, at(Rise, bar, 0), steps(Rise, 7), Chords[E].Root, 0.9f, 0.6f);
            roll(&song, Rise, bar, 8, 16, 0.8f);
        }
        if (bar >= 8 && bar < 24) {
            hats_bar(&song, Rise, bar, 0.6f, bar >= 16 ? 0.25f : 0.0f, false);
            add(&song, InstClap, at(Rise, bar, 4), 0.1, 0, 0.7f, 0.0f);
            add(&song, InstClap, at(Rise, bar, 12), 0.1, 0, 0.7f, 0.0f);
        }
        if (bar >= 16 && bar < 24)
            arp_bar(&song, Rise, bar, c, 0.5f, 0.3f + 0.05f * static_cast<float>(bar - 16));
    }
    add(&song, InstRiser, at(Rise, 22, 0), 3.0 * bar_length(Rise), 0, 0.5f, 0.0f);

    // Theme: the lead enters over the full groove; the drums drop out for the last two beats.
    add(&song, InstCrash, at(Theme, 0, 0), 1.0, 0, 0.9f, 0.0f);
    for (int32_t bar = 0; bar < 15; bar++) {
        ChordName c = bar < 12 ? MainLoop[bar % 4] : (bar == 12 ? Dm : (bar == 13 ? F : E));
        pad_bar(&song, Theme, bar, c, 0.5f, 0.5f);
        bool gap = bar == 14;
        for (int32_t b = 0; b < (gap ? 2 : 4); b++)
            add(&song, InstKick, at(Theme, bar, 4 * b), 0.3, 36, 1.0f, 0.0f);
        if (!gap) {
            bass_bar(&song, Theme, bar, c, 0.9f, 0.6f, true);
            hats_bar(&song, Theme, bar, 0.55f, 0.3f, true);
        } else {
            add(&song, InstBass, at(Theme, bar, 0), steps(Theme, 7), Chords[E].Root, 0.9f, 0.6f);
        }
        add(&song, InstClap, at(Theme, bar, 4), 0.1, 0, 0.75f, 0.0f);
        if (!gap) add(&song, InstClap, at(Theme, bar, 12), 0.1, 0, 0.75f, 0.0f);
        if (bar < 12)
            melody_bar(&song, InstLead, Theme, bar, (bar / 4) % 2 ? ThemeB[bar % 4] : ThemeA[bar % 4], 0,
                       0.8f, 0.5f);
        else
            melody_bar(&song, InstLead, Theme, bar, ThemeEnd[bar - 12], 0, 0.8f, 0.5f);
    }

    // Breakdown: no beat, open pads and a soft line; the kick comes back halfway and a snare build leads out,
    // stopping a beat before the next section.
    for (int32_t bar = 0; bar < 15; bar++) {
        ChordName c = bar < 12 ? BreakLoop[bar % 4] : (bar == 12 ? F : (bar == 13 ? G : E));
        pad_bar(&song, Breakdown, bar, c, 0.45f, 0.2f + 0.5f * static_cast<float>(bar) / 14.0f);
        // The bass leaves for the last bar, so the peak lands with all its weight.
        if (bar < 14)
            add(&song, InstBass, at(Breakdown, bar, 0), bar_length(Breakdown) * 0.95, Chords[c].Root, 0.3f,
                0.05f);
        if (bar < 14) melody_bar(&song, InstSoftLead, Breakdown, bar, BreakLine[bar % 4], 0, 0.5f, 0.0f);
        if (bar >= 8 && bar < 14) {
            add(&song, InstKick, at(Breakdown, bar, 0), 0.3, 36, 0.6f, 0.0f);
            add(&song, InstKick, at(Breakdown, bar, 8), 0.3, 36, 0.6f, 0.0f);
            hats_bar(&song, Breakdown, bar, 0.4f, 0.0f, false);
        }
        if (bar == 11)
            for (int32_t b = 0; b < 4; b++)
                add(&song, InstSnare, at(Breakdown, bar, 4 * b), 0.1, 0, 0.5f, 0.0f);
        if (bar == 12)
            for (int32_t b = 0; b < 8; b++)
                add(&song, InstSnare, at(Breakdown, bar, 2 * b), 0.1, 0, 0.6f, 0.0f);
        if (bar == 13) roll(&song, Breakdown, bar, 0, 16, 0.7f);
        if (bar == 14) roll(&song, Breakdown, bar, 0, 12, 0.9f);
    }
    add(&song, InstRiser, at(Breakdown, 11, 0), 3.75 * bar_length(Breakdown), 0, 0.6f, 0.0f);

    // Peak: everything at once, the theme twice over with an octave above in its second half.
    for (int32_t bar = 0; bar < 25; bar += 8) add(&song, InstCrash, at(Peak, bar, 0), 1.0, 0, 0.9f, 0.0f);
    for (int32_t bar = 0; bar < 25; bar++) {
        ChordName c = bar < 24 ? MainLoop[bar % 4] : E;
        pad_bar(&song, Peak, bar, c, 0.55f, 0.65f);
        if (bar < 24) {
            four_on_floor(&song, Peak, bar, 1.0f);
            bass_bar(&song, Peak, bar, c, 0.95f, 0.8f, true);
            hats_bar(&song, Peak, bar, 0.6f, 0.35f, true);
            add(&song, InstClap, at(Peak, bar, 4), 0.1, 0, 0.8f, 0.0f);
            add(&song, InstClap, at(Peak, bar, 12), 0.1, 0, 0.8f, 0.0f);
            add(&song, InstSnare, at(Peak, bar, 15), 0.1, 0, 0.25f, 0.0f);
            arp_bar(&song, Peak, bar, c, 0.4f, 0.6f);
            const MelodyNote(&line)[6] = (bar / 4) % 2 ? ThemeB[bar % 4] : ThemeA[bar % 4];
            melody_bar(&song, InstLead, Peak, bar, line, 0, 0.8f, 0.7f);
            if (bar >= 12) melody_bar(&song, InstLead, Peak, bar, line, 12, 0.35f, 0.5f);
        } else {
            add(&song, InstKick, at(Peak, bar, 0), 0.3, 36, 1.0f, 0.0f);
            add(&song, InstKick, at(Peak, bar, 4), 0.3, 36, 1.0f, 0.0f);
            add(&song, InstBass, at(Peak, bar, 0), steps(Peak, 7), Chords[E].Root, 0.9f, 0.6f);
            add(&song, InstLead, at(Peak, bar, 0), steps(Peak, 7), 76, 0.8f, 0.7f);
            roll(&song, Peak, bar, 8, 16, 0.9f);
        }
    }

    // Soft: darker chords over a half-time beat and a low counter-line, building hard into the held breath.
    add(&song, InstCrash, at(Soft, 0, 0), 1.0, 0, 0.8f, 0.0f);
    for (int32_t bar = 0; bar < 15; bar++) {
        ChordName c = bar < 12 ? SoftLoop[bar % 4] : (bar == 12 ? Dm : (bar == 13 ? F : E));
        pad_bar(&song, Soft, bar, c, 0.45f, 0.3f);
        int32_t root = Chords[c].Root;
        add(&song, InstBass, at(Soft, bar, 0), steps(Soft, 5.5), root, 0.9f, 0.3f);
        add(&song, InstBass, at(Soft, bar, 6), steps(Soft, 1.8), root + 12, 0.8f, 0.3f);
        add(&song, InstBass, at(Soft, bar, 10), steps(Soft, 5.5), root, 0.9f, 0.3f);
        if (bar < 13) {
            add(&song, InstKick, at(Soft, bar, 0), 0.3, 36, 1.0f, 0.0f);
            add(&song, InstKick, at(Soft, bar, 10), 0.3, 36, 0.9f, 0.0f);
            add(&song, InstSnare, at(Soft, bar, 8), 0.1, 0, 0.8f, 0.0f);
            hats_bar(&song, Soft, bar, 0.0f, 0.35f, false);
        } else {
            four_on_floor(&song, Soft, bar, 1.0f);
            roll(&song, Soft, bar, 0, 16, bar == 13 ? 0.6f : 0.9f);
        }
        if (bar >= 4 && bar < 13)
            melody_bar(&song, InstSoftLead, Soft, bar, SoftLine[bar % 4], 0, 0.8f, 0.0f);
    }
    add(&song, InstRiser, at(Soft, 12, 0), 3.0 * bar_length(Soft), 0, 0.7f, 0.0f);

    // Held breath: one quiet high note hangs in the reverb of what just stopped.
    add(&song, InstSub, at(Breath, 0, 0), bar_length(Breath) * 0.9, 76, 0.12f, 0.0f);

    // Close: the chords once more, soft and dark, with bells; the whole fades out by the end of the show.
    for (int32_t bar = 0; bar < 6; bar++) {
        ChordName c = CloseChords[bar];
        pad_bar(&song, Close, bar, c, 0.5f, 0.18f);
        add(&song, InstSub, at(Close, bar, 0), bar_length(Close), Chords[c].Root - 12, 0.3f, 0.0f);
        melody_bar(&song, InstBell, Close, bar, CloseBells[bar], 0, 0.55f, 0.0f);
    }
    return song;
}

static void write_le(FILE* f, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; i++) std::fputc(static_cast<int>((v >> (8 * i)) & 0xff), f);
}

static int write_wav(const char* path, const std::vector<float>& left, const std::vector<float>& right) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return 0;
    uint32_t frames = static_cast<uint32_t>(left.size());
    uint32_t data = frames * 4;
    std::fwrite("RIFF", 1, 4, f);
    write_le(f, 36 + data, 4);
    std::fwrite("WAVEfmt ", 1, 8, f);
    write_le(f, 16, 4);
    write_le(f, 1, 2); // PCM
    write_le(f, 2, 2);
    write_le(f, SampleRate, 4);
    write_le(f, SampleRate * 4, 4);
    write_le(f, 4, 2);
    write_le(f, 16, 2);
    std::fwrite("data", 1, 4, f);
    write_le(f, data, 4);
    std::vector<uint8_t> bytes(static_cast<size_t>(data));
    for (size_t i = 0; i < left.size(); i++) {
        float ch[2] = {left[i], right[i]};
        for (int c = 0; c < 2; c++) {
            long s = std::lround(static_cast<double>(ch[c]) * 32767.0);
            if (s > 32766) s = 32766;
            if (s < -32766) s = -32766;
            uint16_t u = static_cast<uint16_t>(static_cast<int16_t>(s));
            bytes[i * 4 + static_cast<size_t>(c) * 2] = static_cast<uint8_t>(u & 0xff);
            bytes[i * 4 + static_cast<size_t>(c) * 2 + 1] = static_cast<uint8_t>(u >> 8);
        }
    }
    size_t written = std::fwrite(bytes.data(), 1, bytes.size(), f);
    return std::fclose(f) == 0 && written == bytes.size();
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zavov-make-music OUT.wav\n");
        return 2;
    }
    std::vector<Note> song = compose();
    std::printf("content: music: %zu notes\n", song.size());
    Mix mix = make_mix(SongSeconds);
    static const char* Names[InstCount] = {"kick",      "snare",  "clap",  "hats", "open hats",
                                           "crash",     "risers", "bass",  "pads", "lead",
                                           "soft lead", "plucks", "bells", "sub"};
    for (int32_t inst = 0; inst < InstCount; inst++) {
        render_notes(&mix, song, inst);
        std::printf("content: music: %-9s %3d%%\n", Names[inst], (inst + 1) * 80 / InstCount);
        std::fflush(stdout);
    }
    apply_sends(&mix, 0.75 * 60.0 / 125.0);
    std::printf("content: music: echo and reverb  85%%\n");
    std::fflush(stdout);

    // Level the bus to a known peak before the compressor so its threshold means the same whatever the notes.
    float peak = 0.0f;
    for (size_t i = 0; i < mix.Left.size(); i++) {
        peak = std::fabs(mix.Left[i]) > peak ? std::fabs(mix.Left[i]) : peak;
        peak = std::fabs(mix.Right[i]) > peak ? std::fabs(mix.Right[i]) : peak;
    }
    for (size_t i = 0; i < mix.Left.size(); i++) {
        mix.Left[i] /= peak;
        mix.Right[i] /= peak;
    }
    compress_bus(&mix, -14.0f, 1.6f);

    // The close fades to nothing by the end; a few milliseconds of fade-in keep the first sample from
    // clicking.
    double fade_from = section_start(Close) + 4.0;
    for (size_t i = 0; i < mix.Left.size(); i++) {
        double t = static_cast<double>(i) / SampleRate;
        double g = 1.0;
        if (t < 0.005) g = t / 0.005;
        if (t > fade_from) {
            double x = (t - fade_from) / (SongSeconds - fade_from);
            g = x >= 1.0 ? 0.0 : std::cos(x * 1.5707963267948966);
            g *= g;
        }
        mix.Left[i] = static_cast<float>(mix.Left[i] * g);
        mix.Right[i] = static_cast<float>(mix.Right[i] * g);
    }
    std::printf("content: music: bus compression  90%%\n");
    std::fflush(stdout);

    // Gain to the target loudness, limited under the peak bound; the limiter costs loudness, so repeat.
    std::vector<float> out_l, out_r;
    double lufs = integrated_loudness(mix.Left, mix.Right, SampleRate);
    double gain = std::pow(10.0, (TargetLufs - lufs) / 20.0);
    double unlimited = lufs;
    double ceiling = std::pow(10.0, (PeakLimitDb - 0.3) / 20.0);
    double tp = 0.0;
    for (int round = 0; round < 12; round++) {
        limit(mix.Left, mix.Right, static_cast<float>(gain), static_cast<float>(ceiling), SampleRate, &out_l,
              &out_r);
        lufs = integrated_loudness(out_l, out_r, SampleRate);
        tp = true_peak(out_l, out_r);
        bool loud_ok = std::fabs(lufs - TargetLufs) < 0.05;
        bool peak_ok = 20.0 * std::log10(tp) <= PeakLimitDb;
        std::printf("content: music: round %d: %.2f LUFS, true peak %.2f dBTP\n", round, lufs,
                    20.0 * std::log10(tp));
        if (loud_ok && peak_ok) break;
        if (!peak_ok) ceiling *= std::pow(10.0, (PeakLimitDb - 20.0 * std::log10(tp) - 0.05) / 20.0);
        gain *= std::pow(10.0, (TargetLufs - lufs) / 20.0);
    }
    std::printf("content: music: %.2f LUFS, true peak %.2f dBTP  95%%\n", lufs, 20.0 * std::log10(tp));
    std::printf("content: music: unlimited loudness at that gain %.2f LUFS\n",
                unlimited + 20.0 * std::log10(gain));
    if (!write_wav(argv[1], out_l, out_r)) {
        std::fprintf(stderr, "zavov-make-music: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("content: music: wrote %s 100%%\n", argv[1]);
    return 0;
}
