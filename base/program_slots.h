#pragma once
// The show's twelve programs by slot, in build order: the script names them, the GPU layer builds them.

enum ProgramSlot {
    ProgramPt01,
    ProgramScene01,
    ProgramScene02,
    ProgramScene03,
    ProgramScene04,
    ProgramScene05,
    ProgramScene06,
    ProgramScene07,
    ProgramScene08,
    ProgramScene09,
    ProgramScene10,
    ProgramPost,
    ProgramCount,
};
