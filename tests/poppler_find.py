# Prints each text read from stdin (one a line) that poppler's find_text
# finds on some page of a PDF file, as Evince's and Okular's search do.
# Exits 2 when the Poppler bindings are missing.
# Usage: python3 poppler_find.py FILE.pdf < TEXTS
import os
import sys

try:
    import gi

    gi.require_version("Poppler", "0.18")
    from gi.repository import GLib, Poppler
except (ImportError, ValueError) as error:
    print(error, file=sys.stderr)
    sys.exit(2)

document = Poppler.Document.new_from_file(GLib.filename_to_uri(os.path.abspath(sys.argv[1]), None), None)
pages = [document.get_page(n) for n in range(document.get_n_pages())]
for line in sys.stdin.read().splitlines():
    if line and any(page.find_text(line) for page in pages):
        print(line)
