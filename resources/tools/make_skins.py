#!/usr/bin/env python3
"""Writes the updaters' skins and their sprite sheet.

    resources/tools/make_skins.py [resources folder]

Outputs (kept in the repository; run this again after changing anything here):
  shared/UpdaterSkin.png   the sprite sheet both skins cut their pieces from
  Vornick/Skins.xml        the MIDI updater's skin
  Zellary/Skins.xml        the USB updater's skin

The look is defined by the tables below: colours, the button states and the
window layout. Only the standard library is used (zlib for the PNG).
"""
import os
import struct
import sys
import zlib

# --- Colours (0xAARRGGBB) ------------------------------------------------------

WINDOW = 0xFFF4F6F8
FOOTER = 0xFFE9EDF1
FOOTER_LINE = 0xFFD3D9E0
HEADER = 0xFF1E2A38
TEXT = 0xFF1F2933
TEXT_MUTED = 0xFF52606D
TEXT_ON_DARK = 0xFFFFFFFF
TEXT_DISABLED = 0xFF8A96A3
ACCENT = 0xFF2563EB
FOCUS_RING = 0xFF7FB0FF
TRACK = 0xFFDCE2E8
CLEAR = 0x00FFFFFF

# Button faces per state: (fill, border, text). The focus ring is drawn
# around the focused states.
PRIMARY = {
    "normal": (0xFF2563EB, 0xFF1D4FC4, TEXT_ON_DARK),
    "hover": (0xFF1D4ED8, 0xFF1A43B8, TEXT_ON_DARK),
    "pressed": (0xFF1E3A8A, 0xFF1A3275, TEXT_ON_DARK),
    "disabled": (0xFFC9D2DC, 0xFFC0C9D3, TEXT_DISABLED),
}
SECONDARY = {
    "normal": (0xFFFFFFFF, 0xFFB7C1CC, TEXT),
    "hover": (0xFFF0F4F8, 0xFF9AA5B1, TEXT),
    "pressed": (0xFFDDE3EA, 0xFF8794A1, TEXT),
    "disabled": (0xFFF4F6F8, 0xFFD3D9E0, TEXT_DISABLED),
}
# The 7 looks a button distinguishes, in the order of its look list: normal,
# hover, pressed, focused, focused hover, focused pressed, disabled. A
# button's checked looks (7 to 13) repeat them: no button here is checked.
STATES = [("normal", False), ("hover", False), ("pressed", False), ("normal", True), ("hover", True),
          ("pressed", True), ("disabled", False)]
STATE_NAMES = ["Normal", "Hover", "Pressed", "Focused", "FocusedHover", "FocusedPressed", "Disabled"]

# --- Sprite sheet ----------------------------------------------------------------

CELL = 24      # one button face; cut into nine pieces of 8 x 8
PIECE = 8
RING = 2       # focus ring width at the cell's edge
RADIUS = 6.0   # corner radius of the face
PILL = 12      # progress track and fill: 12 x 12 pills cut into caps and middle
SHEET_W = CELL * len(STATES)
SHEET_H = CELL * 2 + PILL


def argb_to_rgba(c):
    return ((c >> 16) & 255, (c >> 8) & 255, c & 255, (c >> 24) & 255)


def inside_round_rect(x, y, left, top, right, bottom, radius):
    """Whether the point lies in the rounded rectangle."""
    if x < left or x > right or y < top or y > bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def coverage(px, py, left, top, right, bottom, radius, samples=4):
    hits = 0
    for sy in range(samples):
        for sx in range(samples):
            if inside_round_rect(px + (sx + 0.5) / samples, py + (sy + 0.5) / samples, left, top, right, bottom, radius):
                hits += 1
    return hits / (samples * samples)


def over(dst, src, alpha):
    """Source colour (rgba) with extra coverage over a straight-alpha pixel."""
    sa = src[3] / 255.0 * alpha
    da = dst[3] / 255.0
    oa = sa + da * (1 - sa)
    if oa <= 0:
        return (0, 0, 0, 0)
    rgb = [int(round((src[i] * sa + dst[i] * da * (1 - sa)) / oa)) for i in range(3)]
    return (rgb[0], rgb[1], rgb[2], int(round(oa * 255)))


def draw_round_rect(pixels, ox, oy, w, h, inset, radius, colour):
    rgba = argb_to_rgba(colour)
    for y in range(h):
        for x in range(w):
            a = coverage(x, y, inset, inset, w - inset, h - inset, radius)
            if a > 0:
                pixels[oy + y][ox + x] = over(pixels[oy + y][ox + x], rgba, a)


def draw_face(pixels, ox, oy, fill, border, focused):
    if focused:
        draw_round_rect(pixels, ox, oy, CELL, CELL, 0, RADIUS + RING, FOCUS_RING)
    draw_round_rect(pixels, ox, oy, CELL, CELL, RING, RADIUS, border)
    draw_round_rect(pixels, ox, oy, CELL, CELL, RING + 1, RADIUS - 1, fill)


def sheet():
    pixels = [[(0, 0, 0, 0)] * SHEET_W for _ in range(SHEET_H)]
    for row, faces in enumerate((PRIMARY, SECONDARY)):
        for col, (state, focused) in enumerate(STATES):
            fill, border, _ = faces[state]
            draw_face(pixels, col * CELL, row * CELL, fill, border, focused)
    draw_round_rect(pixels, 0, 2 * CELL, PILL, PILL, 0, PILL / 2, TRACK)
    draw_round_rect(pixels, PILL, 2 * CELL, PILL, PILL, 0, PILL / 2, ACCENT)
    return pixels


def png(pixels):
    h = len(pixels)
    w = len(pixels[0])
    raw = b"".join(b"\x00" + b"".join(struct.pack("BBBB", *p) for p in row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


# --- Skin document --------------------------------------------------------------

IMAGE = "UpdaterSkin.png"
FONT = "DejaVu Sans"


class Skin:
    def __init__(self):
        self.colorizers = []
        self.parts = []
        self.looks = []
        self.look_lists = []
        self._colours = {}

    def colour(self, argb):
        """A solid colorizer for the colour, one per colour."""
        if argb not in self._colours:
            name = "c%08X" % argb
            self._colours[argb] = name
            self.colorizers.append('<Colorizer Name="%s" ColorType="SolidFill" Color="0x%08X"/>' % (name, argb))
        return self._colours[argb]

    def fill_part(self, argb):
        name = "fill%08X" % argb
        if not any('Name="%s"' % name in p for p in self.parts):
            self.parts.append('<Part Name="%s" ColorizerName="%s" Width="1" Height="1" ResizeType="Stretch"/>'
                              % (name, self.colour(argb)))
        return name

    def image_part(self, name, x, y, w, h):
        self.parts.append('<Part Name="%s" ImageFile="%s" ImageLocX="%d" ImageLocY="%d" Width="%d" Height="%d" '
                          'ResizeType="Stretch"/>' % (name, IMAGE, x, y, w, h))
        return name

    def look(self, name, client, client_offsets=(0, 0, 0, 0), text=None, non_client=()):
        lines = ['<Look Name="%s">' % name,
                 '  <ClientPart Name="%s" OffsetLeft="%d" OffsetTop="%d" OffsetRight="%d" OffsetBottom="%d"/>'
                 % ((client,) + tuple(client_offsets))]
        if text:
            lines.append('  <TextProperties TextLeftRel="0" TextLeftAbs="%d" TextRightRel="1" TextRightAbs="%d" '
                         'TextHAlign="%g" TextTopRel="0" TextTopAbs="%d" TextBottomRel="1" TextBottomAbs="%d" '
                         'TextVAlign="%g" TextForegroundPart="%s"/>'
                         % (text["left"], -text["right"], text["halign"], text["top"], -text["bottom"], text["valign"],
                            self.fill_part(text["colour"])))
        if non_client:
            lines.append("  <NonClientParts>")
            for part, attributes in non_client:
                lines.append('    <NonClientPart Name="%s" %s/>'
                             % (part, " ".join('%s="%d"' % kv for kv in attributes)))
            lines.append("  </NonClientParts>")
        lines.append("</Look>")
        self.looks.append("\n".join(lines))
        return name

    def look_list(self, name, looks):
        lines = ['<LookList Name="%s" NumLooks="%d">' % (name, len(looks))]
        lines += ['  <Look Name="%s" Index="%d"/>' % (look, i) for i, look in enumerate(looks)]
        lines.append("</LookList>")
        self.look_lists.append("\n".join(lines))
        return name


def text_box(colour, left=0, right=0, top=0, bottom=0, halign=0.0, valign=0.0):
    return dict(colour=colour, left=left, right=right, top=top, bottom=bottom, halign=halign, valign=valign)


def nine_slice(skin, prefix, x, y):
    """The nine 8 x 8 pieces of a face cell, as a look's client and non-client parts."""
    names = {}
    for j, row in enumerate(("T", "M", "B")):
        for i, column in enumerate(("L", "C", "R")):
            names[row + column] = skin.image_part("%s.%s%s" % (prefix, row, column), x + i * PIECE, y + j * PIECE,
                                                  PIECE, PIECE)
    p = PIECE
    non_client = [
        (names["TL"], (("OffsetLeft", 0), ("OffsetTop", 0))),
        (names["TC"], (("OffsetLeft", p), ("OffsetRight", -p), ("OffsetTop", 0), ("Height", p))),
        (names["TR"], (("OffsetRight", 0), ("OffsetTop", 0))),
        (names["ML"], (("OffsetLeft", 0), ("OffsetTop", p), ("OffsetBottom", -p), ("Width", p))),
        (names["MR"], (("OffsetRight", 0), ("OffsetTop", p), ("OffsetBottom", -p), ("Width", p))),
        (names["BL"], (("OffsetLeft", 0), ("OffsetBottom", 0))),
        (names["BC"], (("OffsetLeft", p), ("OffsetRight", -p), ("OffsetBottom", 0), ("Height", p))),
        (names["BR"], (("OffsetRight", 0), ("OffsetBottom", 0))),
    ]
    return names["MC"], (p, p, -p, -p), non_client


def button_looks(skin, kind, row, faces):
    looks = []
    for col, (state, _) in enumerate(STATES):
        client, offsets, non_client = nine_slice(skin, "Button.%s.%s" % (kind, STATE_NAMES[col]), col * CELL, row * CELL)
        # The pressed face moves its label down by a pixel.
        shift = 1 if state == "pressed" else 0
        text = text_box(faces[state][2], left=12, right=12, top=shift, bottom=-shift, halign=0.5, valign=0.5)
        looks.append(skin.look("Button.%s.%s" % (kind, STATE_NAMES[col]), client, offsets, text, non_client))
    return skin.look_list("Button.%s" % kind, looks + looks)


def pill_look(skin, name, x, y):
    left = skin.image_part(name + ".Left", x, y, PILL // 2, PILL)
    middle = skin.image_part(name + ".Middle", x + PILL // 2 - 1, y, 2, PILL)
    right = skin.image_part(name + ".Right", x + PILL // 2, y, PILL // 2, PILL)
    half = PILL // 2
    non_client = [
        (middle, (("OffsetLeft", half), ("OffsetRight", -half), ("OffsetTop", 0), ("Height", PILL))),
        (left, (("OffsetLeft", 0), ("OffsetTop", 0))),
        (right, (("OffsetRight", 0), ("OffsetTop", 0))),
    ]
    return skin.look(name, skin.fill_part(CLEAR), (0, 0, 0, 0), None, non_client)


# --- Main menu ----------------------------------------------------------------------

MENU_BAR_H = 24
MENU_ROW_H = 22


def menu_bar(skin, body):
    """The main menu: hidden in both programs, kept so that a menu can be
    shown later from the string table alone. Its "templateMenu" is the pattern
    of the titles the bar makes from the table."""
    clear = skin.fill_part(CLEAR)
    plain = text_box(TEXT, left=8, right=8, valign=0.5)
    chosen = text_box(TEXT_ON_DARK, left=8, right=8, valign=0.5)
    title = [skin.look("Menu.Title." + n, skin.fill_part(fill), (0, 0, 0, 0), text_box(colour, left=8, right=8,
                                                                                      halign=0.5, valign=0.5))
             for n, fill, colour in (("Normal", FOOTER, TEXT), ("Hover", TRACK, TEXT), ("Open", ACCENT, TEXT_ON_DARK),
                                     ("Disabled", FOOTER, TEXT_DISABLED))]
    row_plain = skin.look("Menu.Row", skin.fill_part(0xFFFFFFFF), (0, 0, 0, 0), dict(plain, left=24))
    row_hot = skin.look("Menu.Row.Hover", skin.fill_part(SECONDARY["hover"][0]), (0, 0, 0, 0), dict(plain, left=24))
    row_disabled = skin.look("Menu.Row.Disabled", skin.fill_part(0xFFFFFFFF), (0, 0, 0, 0),
                             dict(plain, left=24, colour=TEXT_DISABLED))
    row_selected = skin.look("Menu.Row.Selected", skin.fill_part(ACCENT), (0, 0, 0, 0), dict(chosen, left=24))
    row_separator = skin.look("Menu.Row.Separator", skin.fill_part(FOOTER_LINE), (0, 0, 0, 0))
    # A list row's looks: 0-5 plain and hovered, 6 disabled, 7-12 selected, 13 a separator.
    rows = skin.look_list("Menu.Row", [row_plain, row_hot, row_hot, row_plain, row_hot, row_hot, row_disabled] +
                          [row_selected] * 6 + [row_separator])
    # The check box shows a mark only in its checked looks (7 and up).
    unchecked = skin.look("Menu.Check", clear, (0, 0, 0, 0))
    checked = skin.look("Menu.Check.On", skin.fill_part(ACCENT), (0, 0, 0, 0))
    check = skin.look_list("Menu.Check", [unchecked] * 7 + [checked] * 7)
    keys = skin.look_list("Menu.HotKey", [skin.look("Menu.HotKey", clear, (0, 0, 0, 0),
                                                    text_box(TEXT_MUTED, right=8, halign=1.0, valign=0.5))])
    popup_back = skin.look_list("Menu.Popup", [skin.look("Menu.Popup", skin.fill_part(0xFFFFFFFF))])
    bar = skin.look_list("KV.MenuBar", [skin.look("KV.MenuBar", skin.fill_part(FOOTER), (0, 0, 0, 0))])
    titles = skin.look_list("KV.MainMenu.MenuItem", title)

    item = control("Framework.MenuItem", "templateItem", 0, 0, 0, MENU_ROW_H, rows, body,
                   attributes(XSizeToControl="Client", XSizeRel=1), children=[
                       control("Framework.Button", "checkBox", 6, 5, 12, 12, check, body, indent=26),
                       control("Framework.Label", "hotKeyLabel", -4, 0, 48, 0, keys, body,
                               attributes(XPositionToControl="Parent", XPositionRel=1, XPlacementAnchor=1,
                                          YSizeToControl="Parent", YSizeRel=1), indent=26),
                   ], indent=22)
    popup = control("Framework.PopupMenu", "popupMenu", 0, 0, 75, 77, popup_back, body,
                    attributes(YPositionToControl="Parent", YPositionRel=1, Z_Order=999, ClipToParent="False"),
                    children=[item], indent=18)
    template = control("Framework.ComboMenu", "templateMenu", 0, 2, 60, MENU_BAR_H - 4, titles, body,
                       children=[popup], indent=14)
    return control("Framework.MainMenu", "mainMenu", 0, 0, WIDTH, MENU_BAR_H, bar, body,
                   attributes(IsVisible="False"), children=[template], indent=10)


# --- Layout ----------------------------------------------------------------------

WIDTH, HEIGHT = 640, 480
MARGIN = 28
FOOTER_HEIGHT = 72
BUTTON_Y = HEIGHT - FOOTER_HEIGHT + 18
BUTTON_H = 36


def attributes(**values):
    return " ".join('%s="%s"' % (k, v) for k, v in values.items())


def control(cls, name, x, y, w, h, look_list, font=(FONT, 10, 0), extra="", create=None, children=(), indent=8):
    pad = " " * indent
    lines = ['%s<SubControl Class="%s" Name="%s" %s%s>' % (
        pad, cls, name,
        attributes(XPositionAbs=x, YPositionAbs=y, XSizeAbs=w, YSizeAbs=h, FontName=font[0], FontSize=font[1],
                   FontStyle=font[2]),
        (" " + extra) if extra else "")]
    if create:
        lines.append(pad + "  <CreateParamList>")
        lines += ['%s    <CreateParam ID="%s">%s</CreateParam>' % (pad, k, v) for k, v in create]
        lines.append(pad + "  </CreateParamList>")
    if children:
        lines.append('%s  <Skin Name="%s" LookList="%s">' % (pad, name, look_list))
        lines += children
        lines.append(pad + "  </Skin>")
    else:
        lines.append('%s  <Skin Name="%s" LookList="%s"/>' % (pad, name, look_list))
    lines.append(pad + "</SubControl>")
    return "\n".join(lines)


def skin_document(program):
    skin = Skin()
    window = skin.look("Window", skin.fill_part(WINDOW), (0, 0, 0, 0), None, [
        (skin.fill_part(FOOTER), (("OffsetLeft", 0), ("OffsetRight", 0), ("OffsetBottom", 0), ("Height", FOOTER_HEIGHT))),
        (skin.fill_part(FOOTER_LINE), (("OffsetLeft", 0), ("OffsetRight", 0), ("OffsetBottom", -FOOTER_HEIGHT),
                                       ("Height", 1))),
    ])
    clear = skin.fill_part(CLEAR)
    lists = {
        "window": skin.look_list("Window", [window]),
        "title": skin.look_list("Title", [skin.look("Title", skin.fill_part(HEADER), (0, 0, 0, 0),
                                                    text_box(TEXT_ON_DARK, left=MARGIN, right=MARGIN, valign=0.5))]),
        "body": skin.look_list("Text", [skin.look("Text", clear, (0, 0, 0, 0), text_box(TEXT))]),
        "muted": skin.look_list("Text.Muted", [skin.look("Text.Muted", clear, (0, 0, 0, 0), text_box(TEXT_MUTED))]),
        "percent": skin.look_list("Text.Percent", [skin.look("Text.Percent", clear, (0, 0, 0, 0),
                                                             text_box(TEXT, halign=1.0))]),
        "remaining": skin.look_list("Text.Remaining", [skin.look("Text.Remaining", clear, (0, 0, 0, 0),
                                                                 text_box(TEXT_MUTED, halign=1.0))]),
        "primary": button_looks(skin, "Primary", 0, PRIMARY),
        "secondary": button_looks(skin, "Secondary", 1, SECONDARY),
        "track": skin.look_list("Progress.Track", [pill_look(skin, "Progress.Track", 0, 2 * CELL)]),
        "fill": skin.look_list("Progress.Fill", [pill_look(skin, "Progress.Fill", PILL, 2 * CELL)]),
        "tooltip": skin.look_list("ToolTip", [skin.look("ToolTip", skin.fill_part(TEXT), (0, 0, 0, 0),
                                                        text_box(TEXT_ON_DARK, left=8, right=8, valign=0.5))]),
    }

    wrap = attributes(TextOverflowXType="Wrap")
    body = (FONT, 10, 0)
    text_w = WIDTH - 2 * MARGIN
    focusable = [("NOT_FOCUSABLE", "false")]
    button_font = (FONT, 9.5, 1)
    exit_w, primary_w, restart_w = 104, 184, 128
    exit_x = WIDTH - 24 - exit_w
    primary_x = exit_x - 12 - primary_w

    def button(name, x, w, look, tab):
        return control("Framework.Button", name, x, BUTTON_Y, w, BUTTON_H, lists[look], button_font,
                       attributes(TabStop=tab), focusable, indent=10)

    children = [
        control("Framework.Label", "labelTitle", 0, 0, WIDTH, 60, lists["title"], (FONT, 15, 1), indent=10),
        control("Framework.Label", "labelFileFirmwareVersion", MARGIN, 76, text_w, 20, lists["muted"], (FONT, 9.5, 0),
                indent=10),
        control("Framework.Label", "labelDeviceFirmwareVersion", MARGIN, 98, text_w, 20, lists["muted"],
                (FONT, 9.5, 0), indent=10),
        # The device and file texts are never shown together, nor are the
        # process and failure texts: each pair shares its place. The device
        # text is blank whenever the process text shows, so the process text
        # may start where a third line of the device text would be.
        control("Framework.Label", "labelDeviceInformation", MARGIN, 124, text_w, 56, lists["body"], body, wrap,
                indent=10),
        control("Framework.Label", "labelFirmwareFileInformation", MARGIN, 124, text_w, 56, lists["body"], body, wrap,
                indent=10),
        control("Framework.Label", "labelUpdateProcessInformation", MARGIN, 164, text_w, 228, lists["body"], body,
                wrap, indent=10),
        control("Framework.Label", "labelDeviceCannotUpdateError", MARGIN, 164, text_w, 228, lists["body"], body,
                wrap, indent=10),
        control("Framework.ProgressBar", "progressBar", MARGIN, 212, text_w, 44, lists["track"], body,
                attributes(IsVisible="False"), children=[
                    control("Framework.Label", "activeOverlay", 0, 0, 0, PILL, lists["fill"], body, indent=14),
                    control("Framework.Label", "percentCompleteLabel", 0, 20, 36, 20, lists["percent"], body,
                            indent=14),
                    control("Framework.Label", "percentSymbolLabel", 37, 20, 20, 20, lists["body"], body, indent=14),
                    control("Framework.Label", "timeRemainingLabel", 120, 20, text_w - 120, 20, lists["remaining"],
                            body, indent=14),
                ], indent=10),
        button("buttonReinitialize", 24, restart_w, "secondary", 1),
        button("buttonUpdateFirmware", primary_x, primary_w, "primary", 2),
        button("buttonScanForDevice", primary_x, primary_w, "primary", 3),
    ]
    if program == "Vornick":
        children += [
            button("buttonManualDeviceReadyForUpdateButton", primary_x, primary_w, "primary", 4),
            button("buttonManualDeviceHasUpdatedRescanButton", primary_x, primary_w, "primary", 5),
        ]
    children.append(button("buttonExit", exit_x, exit_w, "secondary", 6))
    children.append(menu_bar(skin, body))

    main = control("FirmwareUpdater.MainControl", "mainControl", 240, 160, WIDTH, HEIGHT, lists["window"], body,
                   attributes(XMinSizeAbs=WIDTH, XMaxSizeAbs=WIDTH, YMinSizeAbs=HEIGHT, YMaxSizeAbs=HEIGHT),
                   children=children, indent=8)
    tooltip = control("Framework.ToolTip", "toolTip", 0, 0, 40, 24, lists["tooltip"], (FONT, 9, 0),
                      attributes(Z_Order=9999, TextOverflowXType="Expand"), indent=8)

    def section(name, items):
        body = "\n".join("      " + line for item in items for line in item.split("\n"))
        return "    <%s>\n%s\n    </%s>" % (name, body, name)

    return "\n".join([
        '<?xml version="1.0" encoding="UTF-8"?>',
        "<!-- Written by resources/tools/make_skins.py; change that script, not this file. -->",
        "<Quillon_Skin_Definitions>",
        '  <Application Name="Torrent">',
        section("Colorizers", skin.colorizers),
        section("Parts", skin.parts),
        section("Looks", skin.looks),
        section("LookLists", skin.look_lists),
        "    <Skins>",
        '      <Skin Name="Default" %s>' % attributes(FontName=FONT, FontSize=10, FontStyle=0),
        main,
        tooltip,
        "      </Skin>",
        "    </Skins>",
        "  </Application>",
        "</Quillon_Skin_Definitions>",
        "",
    ])


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    with open(os.path.join(root, "shared", IMAGE), "wb") as f:
        f.write(png(sheet()))
    for program in ("Vornick", "Zellary"):
        with open(os.path.join(root, program, "Skins.xml"), "w", newline="\n") as f:
            f.write(skin_document(program))


if __name__ == "__main__":
    main()
