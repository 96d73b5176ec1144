#include "timeline/timeline.h"

#include "timeline/show_facts.h"

// The whole show, one setting a row, at the cut times of the show's one table. Handles are read from the
// program table as it stands now, so this runs after every program is built. Order matters only between
// settings of one parameter at one time; row 20, though last, is at time 0 and so holds from the first frame.
void build_show(TimelineState& timeline, const unsigned program[ProgramCount]) {
    ShowParams& p = timeline.Params;
    TrackTable& tracks = timeline.Tracks;
    set_param4(tracks, 0, p.LogoColor, 1.0f, 1.0f, 1.0f, 1.0f);          //  1
    set_param2(tracks, 0, p.LogoScale, 1.0f, 1.0f);                      //  2
    set_param2(tracks, 0, p.LogoOffset, 0.0f, 0.0f);                     //  3
    set_logo_texture_at(timeline, 0, 4);                                 //  4 title04
    set_use_effect_at(timeline, 0, 4);                                   //  5
    set_texture2_at(timeline, cut_ms(CutScene01), 1);                    //  6 stone
    switch_scene(timeline, cut_ms(CutScene01), program[ProgramScene01]); //  7
    set_texture2_at(timeline, cut_ms(CutScene02), 3);                    //  8 mercury
    switch_scene(timeline, cut_ms(CutScene02), program[ProgramScene02]); //  9
    set_texture2_at(timeline, cut_ms(CutScene04), 4);                    // 10 title04
    switch_scene(timeline, cut_ms(CutScene04), program[ProgramScene04]); // 11
    set_texture2_at(timeline, cut_ms(CutScene09), 3);                    // 12 mercury
    switch_scene(timeline, cut_ms(CutScene09), program[ProgramScene09]); // 13
    switch_scene(timeline, cut_ms(CutScene03), program[ProgramScene03]); // 14
    switch_scene(timeline, cut_ms(CutScene07), program[ProgramScene07]); // 15 the mass-spring body
    switch_scene(timeline, cut_ms(CutTitle), 0);                         // 16 no program for two seconds
    set_texture2_at(timeline, cut_ms(CutCredits), 5);                    // 17 credits
    set_use_effect_at(timeline, cut_ms(CutCredits), 0);                  // 18
    switch_scene(timeline, cut_ms(CutCredits), program[ProgramPt01]);    // 19
    set_param4(tracks, 0, p.FlashColor, 1.0f, 1.0f, 1.0f, 1.0f);         // 20
}
