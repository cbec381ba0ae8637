# Holds a drawn form against the department's own: both PDFs are rasterised
# (pdftoppm, first page, grey), every straight run of ink at least LONG mm
# long in the department's form is a rule, and each must be drawn in ours
# within NEAR mm across it along all of its length but NEAR mm at each end.
# A form printed with bleed around its page is held by its trim box.
# Prints one line per rule that is not drawn, then "checked N"; exits 1 when
# a rule is missing, 2 when pdftoppm is.
# Usage: python3 attachment_rules.py OFFICIAL.pdf OURS.pdf
import re
import shutil
import subprocess
import sys
import tempfile

DPI = 150
PER_MM = DPI / 25.4
LONG = 15 * PER_MM
NEAR = 1 * PER_MM


def trim(pdf, size):
    """pdftoppm's crop options for the first page's trim box, `size` pixels
    wide and high; none when the trim box is the whole page."""
    boxes = subprocess.run(["pdfinfo", "-box", "-f", "1", "-l", "1", pdf], check=True,
                           capture_output=True, text=True).stdout
    found = {}
    for name in ("MediaBox", "TrimBox"):
        match = re.search(name + r":\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)", boxes)
        if not match:
            return []
        found[name] = [float(v) for v in match.groups()]
    media, box = found["MediaBox"], found["TrimBox"]
    if all(abs(a - b) < 0.5 for a, b in zip(media, box)):
        return []
    left = round((box[0] - media[0]) * DPI / 72)
    top = round((media[3] - box[3]) * DPI / 72)
    return ["-x", str(left), "-y", str(top), "-W", str(size[0]), "-H", str(size[1])]


def raster(pdf, directory, name, size=None):
    """The first page as (width, height, pixels), one grey byte a pixel;
    given the size of the other page, its trim box only."""
    # Form fields (the department's "clear" button, its boxes' widgets) are
    # not the printed form.
    crop = trim(pdf, size) if size else []
    subprocess.run(["pdftoppm", "-r", str(DPI), "-gray", "-f", "1", "-l", "1", "-singlefile",
                    "-hide-annotations", *crop, pdf, f"{directory}/{name}"], check=True)
    with open(f"{directory}/{name}.pgm", "rb") as f:
        data = f.read()
    magic, width, height, depth, pixels = data.split(maxsplit=4)
    assert magic == b"P5" and depth == b"255"
    return int(width), int(height), pixels


def ink(pixels, threshold):
    """Ink as b"1", paper as b"0"."""
    table = bytes(ord("1") if value < threshold else ord("0") for value in range(256))
    return pixels.translate(table)


def runs(lines, minimum):
    """Runs of ink at least `minimum` long: (line, from, to), to exclusive."""
    pattern = re.compile(rb"1{%d,}" % int(minimum))
    for index, line in enumerate(lines):
        for match in pattern.finditer(line):
            yield index, match.start(), match.end()


def rules(lines, minimum):
    """Runs on neighbouring lines that overlap make one rule, as thick rules
    and anti-aliased edges do: (middle, from, to)."""
    merged = []
    open_rules = []
    for index, start, end in sorted(runs(lines, minimum)):
        for rule in open_rules:
            if rule[1] + 1 >= index and start < rule[3] and end > rule[2]:
                rule[1] = index
                rule[2] = min(rule[2], start)
                rule[3] = max(rule[3], end)
                break
        else:
            rule = [index, index, start, end]
            open_rules.append(rule)
            merged.append(rule)
        open_rules = [r for r in open_rules if r[1] + 1 >= index]
    return [((first + last) / 2, start, end) for first, last, start, end in merged]


def main():
    if not shutil.which("pdftoppm"):
        print("pdftoppm is not installed", file=sys.stderr)
        return 2
    official, ours = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as directory:
        our_width, our_height, mine = raster(ours, directory, "ours")
        width, height, theirs = raster(official, directory, "official", (our_width, our_height))
    if (width, height) != (our_width, our_height):
        print(f"paper differs: {width}x{height} against {our_width}x{our_height} pixels")
        return 1
    # The department's rules are green and thin, lighter than our black.
    theirs = ink(theirs, 200)
    mine = ink(mine, 160)
    rows = [theirs[y * width:(y + 1) * width] for y in range(height)]
    columns = [theirs[x::width] for x in range(width)]
    my_rows = [mine[y * width:(y + 1) * width] for y in range(height)]
    my_columns = [mine[x::width] for x in range(width)]

    def drawn(at, start, end, lines):
        """Whether ink lies within NEAR of `at` across every point of the
        rule from start to end, NEAR short of each end."""
        near = int(round(NEAR))
        band = [lines[i] for i in range(max(0, int(at) - near), min(len(lines), int(at) + near + 2))]
        for point in range(start + near, end - near):
            if not any(line[point] == ord("1") for line in band):
                return False
        return True

    checked = 0
    missing = 0
    for horizontal, found, mine_lines in ((True, rules(rows, LONG), my_rows), (False, rules(columns, LONG), my_columns)):
        for at, start, end in found:
            checked += 1
            if not drawn(at, start, end, mine_lines):
                missing += 1
                print(f"{'horizontal at y' if horizontal else 'vertical at x'} {at / PER_MM:.1f} mm "
                      f"from {start / PER_MM:.1f} to {end / PER_MM:.1f} mm is not drawn")
    print(f"checked {checked}")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
