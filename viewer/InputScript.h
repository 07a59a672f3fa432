#pragma once

#include "VexaTypes.h"

#include <string>
#include <vector>

// A script for the window: one command per line, run one line per frame (wait-frames N lets N
// frames pass), so that a run depends on frame counts only, never on the clock. Input lines are
// delivered through the window's own GLFW callbacks, as real input is. "#" starts a comment.
//
//   move X Y                  cursor to (X, Y), window coordinates (may be fractional)
//   press BUTTON, release BUTTON    left, right or middle
//   key NAME, key-down NAME, key-up NAME    a tap (the key down for one frame), or one half
//                             of it: a letter, a digit, period, escape, delete, enter, tab,
//                             space, shift, ctrl, alt, backspace, slash, f1
//   type TEXT                 the characters of TEXT as typed (into the field that has focus);
//                             quoted when it holds spaces
//   scroll DY                 wheel steps, positive away from the user
//   wait-frames N             N frames with no input
//   screenshot FILE.png       the window's pixels as this frame shows them
//   param "NAME" VALUE        the panel's edit of the selected object's parameter (a colour as
//                             R,G,B; a "!" button with 1)
//   camera EYE:TARGET:FOV     places the view (x,y,z world coordinates, degrees)
//   save-as FILE, open FILE   what the file dialogs do with a typed name
struct ScriptLine
{
    enum Kind {
        Move,
        Press,
        Release,
        KeyDown,
        KeyUp,
        KeyTap,
        Type,
        Scroll,
        WaitFrames,
        Screenshot,
        SetParam,
        PlaceCamera,
        SaveAs,
        Open
    };
    Kind kind = WaitFrames;
    int line = 0;   // in the script, from 1
    double x = 0.0; // Move: window coordinates; Scroll: x is the step count
    double y = 0.0;
    int code = 0;     // the GLFW button or key
    int frames = 1;   // WaitFrames
    std::string text; // file name, parameter name
    std::string value;
    Vec3d eye;
    Vec3d target;
    double fovY = 45.0;
};

// Reads a whole script; false with "NAME:LINE: why" otherwise.
bool ParseScript(const std::string& text, const std::string& name, std::vector<ScriptLine>& lines,
                 std::string& error);
