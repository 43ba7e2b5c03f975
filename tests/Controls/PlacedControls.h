#pragma once
// Skin text of a control placed at x, y with a fixed size and one look
// list: PLACED_OPEN leaves the element open for children, PLACED closes it.
#define PLACED_OPEN(cls, name, look, x, y, w, h)                                                           \
    "<SubControl Class=\"" cls "\" Name=\"" name "\" XPositionAbs=\"" x "\" YPositionAbs=\"" y            \
    "\" XSizeToControl=\"Self\" XSizeAbs=\"" w "\" YSizeToControl=\"Self\" YSizeAbs=\"" h "\"><Skin Name=\"" look \
    "\" LookList=\"" look "\"/>"
#define PLACED(cls, name, look, x, y, w, h) PLACED_OPEN(cls, name, look, x, y, w, h) "</SubControl>"
