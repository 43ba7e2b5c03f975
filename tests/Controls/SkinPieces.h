#pragma once
// Pieces of skin text for the control tests, joined as string literals: a
// place and size, skins, buttons, and a scroll view's corner and bars that
// run up to the corner and are as thick as it is.

#define AT(x, y, w, h) \
    " XPositionAbs=\"" #x "\" YPositionAbs=\"" #y "\" XSizeToControl=\"Self\" XSizeAbs=\"" #w \
    "\" YSizeToControl=\"Self\" YSizeAbs=\"" #h "\""
#define DOCKED " XIsDocked=\"True\" YIsDocked=\"True\""
#define SKIN(list) "<Skin Name=\"" list "\" LookList=\"" list "\"/>"
#define BTN(name, where) "<SubControl Class=\"Framework.Button\" Name=\"" name "\"" where ">" SKIN("button") "</SubControl>"
// The corner at the bottom right, 15 x 15.
#define CORNER \
    "<SubControl Class=\"Framework.Panel\" Name=\"corner\"" DOCKED " XPositionRel=\"1\" XPlacementAnchor=\"1\"" \
    " YPositionRel=\"1\" YPlacementAnchor=\"1\" XSizeToControl=\"Self\" XSizeAbs=\"15\" YSizeToControl=\"Self\"" \
    " YSizeAbs=\"15\">" SKIN("dark") "</SubControl>"
// The bars run up to the corner and are as thick as it is.
#define VBAR \
    "<SubControl Class=\"Framework.ScrollBar\" Name=\"vBar\"" DOCKED " XPositionToControl=\"corner\"" \
    " XSizeToControl=\"corner\" XSizeRel=\"1\" XSizeAbs=\"0\" YSizeToControl=\"corner\" YSizeAbs=\"0\">" SKIN("grey") \
    BTN("dec", " XSizeToControl=\"Parent\" XSizeRel=\"1\" XSizeAbs=\"0\" YSizeToControl=\"Self\" YSizeAbs=\"15\"") \
    BTN("inc", " YPositionRel=\"1\" YPlacementAnchor=\"1\" XSizeToControl=\"Parent\" XSizeRel=\"1\" XSizeAbs=\"0\" YSizeToControl=\"Self\" YSizeAbs=\"15\"") \
    "<SubControl Class=\"Framework.ScrollChannel\" Name=\"channel\" YPositionAbs=\"15\" XSizeToControl=\"Parent\" XSizeAbs=\"0\"" \
    " XSizeRel=\"1\" YSizeToControl=\"Parent\" YSizeRel=\"1\" YSizeAbs=\"-15\">" SKIN("channel") \
    BTN("thumb", " XSizeToControl=\"Parent\" XSizeRel=\"1\" XSizeAbs=\"0\" YSizeToControl=\"Self\" YSizeAbs=\"10\"") "</SubControl></SubControl>"
#define HBAR \
    "<SubControl Class=\"Framework.ScrollBar\" Name=\"hBar\"" DOCKED " YPositionToControl=\"corner\"" \
    " YSizeToControl=\"corner\" YSizeRel=\"1\" YSizeAbs=\"0\" XSizeToControl=\"corner\" XSizeAbs=\"0\">" SKIN("grey") \
    BTN("dec", " YSizeToControl=\"Parent\" YSizeRel=\"1\" YSizeAbs=\"0\" XSizeToControl=\"Self\" XSizeAbs=\"15\"") \
    BTN("inc", " XPositionRel=\"1\" XPlacementAnchor=\"1\" YSizeToControl=\"Parent\" YSizeRel=\"1\" YSizeAbs=\"0\" XSizeToControl=\"Self\" XSizeAbs=\"15\"") \
    "<SubControl Class=\"Framework.ScrollChannel\" Name=\"channel\" XPositionAbs=\"15\" YSizeToControl=\"Parent\" YSizeAbs=\"0\"" \
    " YSizeRel=\"1\" XSizeToControl=\"Parent\" XSizeRel=\"1\" XSizeAbs=\"-15\">" SKIN("channel") \
    BTN("thumb", " YSizeToControl=\"Parent\" YSizeRel=\"1\" YSizeAbs=\"0\" XSizeToControl=\"Self\" XSizeAbs=\"10\"") "</SubControl></SubControl>"
