#pragma once

namespace mervane {

// What the PDF module answers, instead of an exit status, for work it leaves
// to the module with Qt Gui: images, a locale whose signs the page's fonts may
// lack, or Qt's own options.
inline constexpr int kPrintNeedsGui = 0x100 + 'G';

// mervane-print's usage, which the starter answers without loading the rest.
inline constexpr const char* kPrintUsage =
    "usage: mervane-print [--profile FILE] [--locale NAME] [--record [--replace]] --pdf OUT.pdf INPUT.json\n"
    "       mervane-print [--profile FILE] [--locale NAME] [--record [--replace]] --png OUT_PREFIX [--dpi N] "
    "INPUT.json\n"
    "       mervane-print [--profile FILE] --void BOOK/RUN\n"
    "--record keeps the printed batch in the register of issued certificates. A book and running\n"
    "  number the register holds with other contents is refused, and nothing is printed or recorded,\n"
    "  unless --replace is given; a void number is always refused. The same contents under the same\n"
    "  number again record nothing, so a batch of numbered certificates whose record was cut short\n"
    "  is recorded by printing it again.\n"
    "A certificate without RunNo takes the next running number from the profile's on, one after\n"
    "  another in the batch; with --record, the register gives the payer's next numbers in its book,\n"
    "  taken before anything is printed and never given again, even if the print then fails.\n"
    "--void voids the issued certificate BOOK/RUN in the register (the --profile payer's).\n"
    "       mervane-print --export FILE.xlsx|FILE.csv [--month MM/YYYY]\n"
    "--export writes the register (the versions dated in --month only, the year\n"
    "  Gregorian or Buddhist) to a spreadsheet or CSV file, by its extension.\n"
    "       mervane-print [--profile FILE] --return pnd3|pnd53 --month MM/YYYY [--branch NNNNNN] [--additional N]\n"
    "                     [--surcharge AMOUNT] [--text FILE] [--pdf FILE]\n"
    "--return makes the profile's monthly return of tax withheld from the register: the department's\n"
    "  text file (--text) and the printed return with its attachment (--pdf), at least one. YYYY is\n"
    "  the Buddhist year. --branch is the payer's branch (000000, the head office, unless the return\n"
    "  window set another); --additional N makes it additional filing N (1 to 99); --surcharge is\n"
    "  the surcharge (เงินเพิ่ม) in baht, such as 12.50, 0.00 unless given. While any check fails, no\n"
    "  file is written.\n"
    "       mervane-print --copy-register FROM TO\n"
    "--copy-register copies every certificate, version, payee, correction, return setting, draft\n"
    "  and number taken of the register FROM into the empty register TO (each a file or a\n"
    "  postgresql:// URL), in one transaction, and checks the counts; on any failure nothing is written.\n"
    "       mervane-print --help | --version\n"
    "The profile is $XDG_CONFIG_HOME/mervane/COMP.TXT (~/.config/mervane/COMP.TXT) unless --profile\n"
    "  is given. The register is --register FILE|URL, such as postgresql://user@host:5432/mervane\n"
    "  (any command above takes it), else $MERVANE_REGISTER, else url= under [register] in\n"
    "  $XDG_CONFIG_HOME/mervane/mervane.conf, else $XDG_DATA_HOME/mervane/register.sqlite\n"
    "  (~/.local/share/mervane/). A server's password comes from the URL or ~/.pgpass.\n"
    "The exit status is 0 when everything asked was done, 1 otherwise, with the reason on stderr.\n";

} // namespace mervane
