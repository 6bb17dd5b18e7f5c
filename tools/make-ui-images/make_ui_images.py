#!/usr/bin/python3
"""Draws the converter's window pictures (background parts, button faces,
progress-bar frames, selector faces, icons) into resources/ui/ as PNG files
named by their resource number. Needs only Debian's python3-pil and
fonts-dejavu-core. Run it again after changing a colour or a size:

    /usr/bin/python3 tools/make-ui-images/make_ui_images.py

With --icons FOLDER it draws only the program's icon, in the sizes of the
desktop's icon theme, as FOLDER/hicolor/NxN/apps/OrvantPdfConverter.png (the
build does this for the installed icons).
"""
import os
import sys

from PIL import Image, ImageDraw, ImageFont

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "ui")
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

WIDTH = 790
HEADER_H = 40
FOOTER_H = 24
BODY_H = 512  # the window shows rows 30 .. BODY_H - 52 of it
MAGENTA = (255, 0, 255)

INK = (33, 43, 54)
ACCENT = (37, 99, 235)
ACCENT_HOVER = (59, 130, 246)
ACCENT_DOWN = (29, 78, 216)
HEADER = (30, 41, 59)
PAGE = (241, 245, 249)
CARD = (255, 255, 255)
CARD_LINE = (203, 213, 225)
NEUTRAL = (226, 232, 240)
NEUTRAL_HOVER = (203, 213, 225)
NEUTRAL_DOWN = (148, 163, 184)
DISABLED = (241, 245, 249)
DISABLED_INK = (148, 163, 184)
STOP = (220, 38, 38)
STOP_HOVER = (239, 68, 68)
STOP_DOWN = (185, 28, 28)


def font(size, bold=False):
    return ImageFont.truetype(BOLD if bold else FONT, size)


def save(image, number):
    image.save(os.path.join(OUT, "%s.png" % number), optimize=True)


def rounded_corners(image, radius, top, bottom):
    """Paints the outside of rounded corners magenta: the window's shape."""
    w, h = image.size
    mask = Image.new("L", (w, h), 0)
    d = ImageDraw.Draw(mask)
    d.rounded_rectangle((0, 0 if top else -radius * 2, w - 1, h - 1 if bottom else h + radius * 2), radius, fill=255)
    background = Image.new("RGB", (w, h), MAGENTA)
    background.paste(image, (0, 0), mask)
    return background


def header():
    image = Image.new("RGB", (WIDTH, HEADER_H), HEADER)
    d = ImageDraw.Draw(image)
    # A small book mark, then the program's name.
    d.rounded_rectangle((14, 10, 34, 30), 4, fill=ACCENT)
    d.polygon([(20, 14), (29, 14), (29, 26), (24.5, 22), (20, 26)], fill=CARD)
    d.text((44, 20), "Orvant PDF To EPUB Converter", font=font(15, True), fill=(241, 245, 249), anchor="lm")
    save(rounded_corners(image, 10, True, False), 5007)


def footer():
    image = Image.new("RGB", (WIDTH, FOOTER_H), PAGE)
    d = ImageDraw.Draw(image)
    d.line((0, 0, WIDTH, 0), fill=CARD_LINE)
    save(rounded_corners(image, 10, False, True), 5141)


def body(number):
    image = Image.new("RGB", (WIDTH, BODY_H), PAGE)
    d = ImageDraw.Draw(image)
    # Positions here are those of the controls (body coordinates): the left
    # card holds the steps, the right one the preview.
    d.rounded_rectangle((10, 42, 493, 452), 8, fill=CARD, outline=CARD_LINE)
    d.rounded_rectangle((499, 36, 783, 378), 8, fill=CARD, outline=CARD_LINE)
    for y in (158, 278):
        d.line((22, y, 481, y), fill=NEUTRAL)
    d.line((22, 386, 481, 386), fill=NEUTRAL)
    # Frames around the file list and the folder text.
    d.rounded_rectangle((19, 74, 320, 142), 4, outline=CARD_LINE)
    d.rounded_rectangle((19, 307, 320, 356), 4, outline=CARD_LINE)
    folder = (28, 320)
    d.rounded_rectangle((folder[0], folder[1] + 4, folder[0] + 24, folder[1] + 22), 3, fill=(250, 204, 21))
    d.rectangle((folder[0], folder[1], folder[0] + 10, folder[1] + 6), fill=(250, 204, 21))
    save(image, number)


def face(size, fill, ink, text, number, bold=False, text_size=12, outline=None):
    image = Image.new("RGBA", size, (0, 0, 0, 0))
    d = ImageDraw.Draw(image)
    w, h = size
    d.rounded_rectangle((0, 0, w - 1, h - 1), min(6, h // 3), fill=fill, outline=outline)
    if text:
        d.text((w / 2, h / 2), text, font=font(text_size, bold), fill=ink, anchor="mm")
    save(image, number)


def button_set(size, text, numbers, kind="neutral", text_size=12):
    """Faces in the order normal, hover, pressed, disabled."""
    colours = {
        "neutral": [(NEUTRAL, INK), (NEUTRAL_HOVER, INK), (NEUTRAL_DOWN, INK), (DISABLED, DISABLED_INK)],
        "accent": [(ACCENT, CARD), (ACCENT_HOVER, CARD), (ACCENT_DOWN, CARD), (DISABLED, DISABLED_INK)],
        "stop": [(STOP, CARD), (STOP_HOVER, CARD), (STOP_DOWN, CARD), (DISABLED, DISABLED_INK)],
    }[kind]
    bold = kind != "neutral"
    for number, (fill, ink) in zip(numbers, colours):
        outline = CARD_LINE if fill == DISABLED else None
        face(size, fill, ink, text, number, bold, text_size, outline)


def caption_button(numbers, glyph):
    """Minimise and close on the header: a glyph, lit when hovered or pressed."""
    for number, fill in zip(numbers, [None, (51, 65, 85), (71, 85, 105)]):
        image = Image.new("RGBA", (22, 22), (0, 0, 0, 0))
        d = ImageDraw.Draw(image)
        if fill:
            d.rounded_rectangle((0, 0, 21, 21), 5, fill=fill)
        ink = (241, 245, 249)
        if glyph == "close":
            d.line((7, 7, 14, 14), fill=ink, width=2)
            d.line((14, 7, 7, 14), fill=ink, width=2)
        else:
            d.line((6, 14, 15, 14), fill=ink, width=2)
        save(image, number)


def link_set(text, numbers):
    for number, ink in zip(numbers, [ACCENT, ACCENT_HOVER, ACCENT_DOWN]):
        image = Image.new("RGBA", (160, 20), (0, 0, 0, 0))
        d = ImageDraw.Draw(image)
        d.text((0, 10), text, font=font(11), fill=ink, anchor="lm")
        save(image, number)


def progress():
    w, h = 301, 16

    def bar(fill_colours):
        image = Image.new("RGB", (w, h), CARD)
        d = ImageDraw.Draw(image)
        d.rectangle((0, 0, w - 1, h - 1), fill=fill_colours[0])
        d.rectangle((0, 0, w - 1, h // 2 - 1), fill=fill_colours[1])
        return image

    save(bar([NEUTRAL, (236, 240, 245)]), 238)
    save(bar([ACCENT, ACCENT_HOVER]), 248)
    save(bar([(22, 163, 74), (34, 197, 94)]), 77)  # OCR: green
    # Eight frames of a light band sliding over the empty bar.
    for frame in range(8):
        image = bar([NEUTRAL, (236, 240, 245)])
        d = ImageDraw.Draw(image)
        start = frame * w // 8 - 60
        for x in range(start, start + 120, 1):
            if 0 <= x < w:
                strength = 1 - abs(x - (start + 60)) / 60
                c = tuple(int(n + (a - n) * strength) for n, a in zip(NEUTRAL, ACCENT_HOVER))
                d.line((x, 0, x, h - 1), fill=c)
        save(image, 239 + frame)


def combo_button():
    for number, fill in ((264, (244, 241, 237)), (263, NEUTRAL_HOVER)):
        image = Image.new("RGB", (140, 36), fill)
        d = ImageDraw.Draw(image)
        cx, cy = 18, 18
        d.polygon([(cx - 6, cy - 3), (cx + 6, cy - 3), (cx, cy + 4)], fill=INK)
        save(image, number)


def format_icons():
    for first, second, label, colour in ((344, 345, "E", ACCENT), (353, 354, "M", (234, 88, 12))):
        for number, fill in ((first, colour), (second, NEUTRAL_DOWN)):
            image = Image.new("RGB", (24, 24), (247, 245, 245) if number == second else (236, 232, 229))
            d = ImageDraw.Draw(image)
            d.rounded_rectangle((2, 1, 21, 22), 3, fill=fill)
            d.text((11.5, 12), label, font=font(12, True), fill=CARD, anchor="mm")
            save(image, number)


def app_icon_image(scale):
    """The program's icon, 64 pixels square times scale."""
    k = scale
    image = Image.new("RGBA", (64 * k, 64 * k), (0, 0, 0, 0))
    d = ImageDraw.Draw(image)
    d.rounded_rectangle((4 * k, 4 * k, 60 * k - 1, 60 * k - 1), 12 * k, fill=ACCENT)
    d.polygon([(20 * k, 14 * k), (44 * k, 14 * k), (44 * k, 50 * k), (32 * k, 41 * k), (20 * k, 50 * k)], fill=CARD)
    return image


def app_icon():
    save(app_icon_image(1), 27)


ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def theme_icons(folder):
    """The icon in the theme's sizes: drawn at 64, 128 and 256 pixels, and
    smaller ones scaled down from the largest."""
    largest = app_icon_image(4)
    for size in ICON_SIZES:
        if size % 64 == 0:
            image = app_icon_image(size // 64)
        else:
            image = largest.resize((size, size), Image.LANCZOS)
        apps = os.path.join(folder, "hicolor", "%dx%d" % (size, size), "apps")
        os.makedirs(apps, exist_ok=True)
        image.save(os.path.join(apps, "OrvantPdfConverter.png"), optimize=True)


def preview_icons():
    """16 x 16 toolbar icons of the book-details preview: zoom out, previous,
    next, last, first and zoom in pages, and the "use the file name" star."""
    def icon(number, draw):
        image = Image.new("RGBA", (64, 64), (0, 0, 0, 0))
        draw(ImageDraw.Draw(image))
        save(image.resize((16, 16), Image.LANCZOS), number)

    def triangle(d, x, pointing_right):
        if pointing_right:
            d.polygon([(x, 14), (x + 22, 32), (x, 50)], fill=INK)
        else:
            d.polygon([(x + 22, 14), (x, 32), (x + 22, 50)], fill=INK)

    def magnifier(d, plus):
        d.ellipse((8, 8, 44, 44), outline=INK, width=6)
        d.line((40, 40, 56, 56), fill=INK, width=9)
        d.line((17, 26, 35, 26), fill=INK, width=5)
        if plus:
            d.line((26, 17, 26, 35), fill=INK, width=5)

    icon(97, lambda d: magnifier(d, False))
    icon(98, lambda d: triangle(d, 20, False))
    icon(99, lambda d: triangle(d, 22, True))
    icon(100, lambda d: (triangle(d, 14, True), d.rectangle((40, 14, 47, 50), fill=INK)))
    icon(101, lambda d: (d.rectangle((16, 14, 23, 50), fill=INK), triangle(d, 28, False)))
    icon(102, lambda d: magnifier(d, True))
    star = [(32, 4), (39, 23), (60, 23), (43, 36), (49, 57), (32, 45), (15, 57), (21, 36), (4, 23), (25, 23)]
    icon(346, lambda d: d.polygon(star, fill=ACCENT))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--icons":
        theme_icons(sys.argv[2])
        return 0
    os.makedirs(OUT, exist_ok=True)
    header()
    footer()
    for number in (5011, 5218, 5033):
        body(number)
    button_set((80, 26), "Help", (5034, 5035, 5036))
    caption_button((5004, 5003, 5002), "close")
    caption_button((5136, 5138, 5137), "minimise")
    for text, numbers in (("\u00ab", (5172, 5173, 5175)), ("\u2039", (5149, 5150, 5151)),
                          ("\u203a", (5322, 5323, 5324)), ("\u00bb", (5076, 5077, 5078)),
                          ("+", (5147, 5145, 5148)), ("\u2212", (5316, 5317, 5318))):
        button_set((24, 20), text, numbers, text_size=13)
    link_set("How do I convert my files to PDF?", (5048, 5049, 5050))
    link_set("Learn more", (5269, 5270, 5271))
    button_set((150, 26), "Remove File", (5279, 5280, 5281, 5282))
    button_set((150, 26), "Add File", (5157, 5155, 5156))
    button_set((150, 40), "Convert", (5295, 5296, 5297), "accent", 14)
    button_set((150, 40), "Stop", (5024, 5023, 5022), "stop", 14)
    button_set((150, 26), "Select other folder", (5276, 5277, 5275))
    button_set((110, 24), "Other format", (5081, 5082, 5083), text_size=11)
    button_set((150, 26), "Converter Settings", (5075, 5074, 5073))
    progress()
    combo_button()
    format_icons()
    app_icon()
    preview_icons()
    return 0


if __name__ == "__main__":
    sys.exit(main())
