#pragma once
// The show's cut times and tempo, stated once. The show script, the scene pass, the music generator and the
// shaders all take them from here; the shaders through the scrambling tool, which writes them as constants
// in front of every fragment text. Plain constants only: the build-time tools compile this header on its own.

// One cut: from Ms on, the script shows Program.
struct ShowCut {
    int Ms;              // show-time ms of the cut
    const char* Name;    // the shaders' constant CUT_<Name>, show seconds
    const char* Program; // name of the program the script switches to; null for none
};

enum ShowCutIndex {
    CutScene01,
    CutScene02,
    CutScene04,
    CutScene09,
    CutScene03,
    CutScene07,
    CutTitle,
    CutCredits,
    ShowCutCount
};

// Indexed by ShowCutIndex, in show order.
constexpr ShowCut ShowCuts[ShowCutCount] = {
    {0, "SCENE01", "scene01"},      // the opening
    {9586, "SCENE02", "scene02"},   //
    {57538, "SCENE04", "scene04"},  //
    {86413, "SCENE09", "scene09"},  //
    {115210, "SCENE03", "scene03"}, //
    {163324, "SCENE07", "scene07"}, // the mass-spring body
    {191961, "TITLE", nullptr},     // no program for two seconds: the post pass shows the title
    {193961, "CREDITS", "pt01"},    // the credits run to the end
};

constexpr int ShowEndMs = 205000; // show-time ms after which the frame loop stops
constexpr int TempoBpm = 125;     // the music's beat, and of every section within one beat per minute
constexpr int BeatsPerBar = 4;

// Show-time ms of a cut.
constexpr int cut_ms(ShowCutIndex cut) {
    return ShowCuts[cut].Ms;
}
