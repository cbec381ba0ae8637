// Prints the text pdf.js extracts from a PDF file, as a browser's copy and
// search see it: each page's text items in order, a line break where pdf.js
// ends a line, a form feed after each page.
// Usage: node pdf_text.mjs PDFJS_DIST_DIR FILE.pdf
import { readFile } from "node:fs/promises";
import { pathToFileURL } from "node:url";
import path from "node:path";

const [distDir, file] = process.argv.slice(2);
// pdf.js reports what it cannot polyfill in node (DOMMatrix, Path2D: drawing
// only) on the console; only the text belongs on stdout.
console.log = console.warn = (...args) => process.stderr.write(args.join(" ") + "\n");
const pdfjs = await import(pathToFileURL(path.join(distDir, "legacy/build/pdf.mjs")).href);
const data = new Uint8Array(await readFile(file));
const doc = await pdfjs.getDocument({ data, verbosity: 0, useSystemFonts: false }).promise;
let out = "";
for (let n = 1; n <= doc.numPages; ++n) {
  const page = await doc.getPage(n);
  const content = await page.getTextContent();
  for (const item of content.items) {
    if (!("str" in item)) continue;
    out += item.str;
    if (item.hasEOL) out += "\n";
  }
  out += "\f";
}
process.stdout.write(out);
