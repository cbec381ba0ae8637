#!/usr/bin/env bash
# Whole-run timings of mervane-print: --help alone, one certificate cold
# (process start to PDF written, and to PNG), a batch of 1000 light
# certificates and a month of 1000 real ones (distinct Thai payees and
# addresses, three income lines each) to one PDF, with bytes per page, and the
# peak memory of batches of 1000 and 10,000 certificates; and the monthly
# return of 5,000 ภ.ง.ด.53 certificates of one payer from the register: the
# rows, the text file and the ใบแนบ PDF of 834 sheets.
# Run after building: bench/whole_runs.sh [build-dir]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
tool="$build/mervane-print"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

printf ',บริษัท ตัวอย่าง จำกัด, ,12 หมู่ 3 ถนนพหลโยธิน, ,1234567890, ,1234567890123, ,5, ,27,\r\n' |
  iconv -f UTF-8 -t CP874 >"$work/COMP.TXT"

python3 - "$work" <<'PY'
import itertools, json, random, sys
work = sys.argv[1]
def cert(i):
    return {
        "PayeeName": f"นายสมชาย ใจดี {i}", "PayeeAddress": "99/1 ถนนสุขุมวิท แขวงคลองเตย เขตคลองเตย กรุงเทพฯ",
        "PayeeTaxNo": "3101234567", "PayeeIdNo": "3101234567890", "DateOut": "2026-12-10",
        "RunNo": i, "TaxType": 7, "PayerCondition": 1,
        "Slots": {"02": {"Date": "2026-11-30", "Amount": 10000 + i, "TaxAmount": 300},
                  "08": {"Amount": 5000, "TaxAmount": 500, "Desp": "15"},
                  "15": {"Date": "2026-11-30", "Amount": 2500.5, "TaxAmount": 75.02, "Desp": "ค่าขนส่ง"}}}
json.dump(cert(1), open(f"{work}/one.json", "w"), ensure_ascii=False)
json.dump({"certificates": [cert(i) for i in range(1, 1001)]}, open(f"{work}/batch.json", "w"), ensure_ascii=False)
json.dump({"certificates": [cert(i) for i in range(1, 10001)]}, open(f"{work}/batch10k.json", "w"), ensure_ascii=False)

# A month as a clerk prints it: every payee and address its own, names with
# marks above and below (ปู่, ฟ้า, ญี่ปุ่น), three income lines of varied amounts.
rng = random.Random(17)
titles = ["นาย", "นาง", "นางสาว"]
first = ["สมชาย", "สมหญิง", "ปู่เย็น", "ฟ้าใส", "ญาณี", "ธนพล", "กิตติศักดิ์", "วันเพ็ญ", "ณัฐวุฒิ", "ศุภชัย",
         "พรทิพย์", "ปิยะนุช", "ฝนทิพย์", "อัญชลี", "ชูศักดิ์", "ภูมิพัฒน์", "เฉลิมพล", "ฐิติมา", "ไพโรจน์", "บุญเรือน",
         "สุภาพร", "ประเสริฐ", "ฤทธิ์ชัย", "จิราพร", "ธีรศักดิ์"]
last = ["ใจดี", "ศรีสุข", "ปัญญาวงศ์", "ฟักทองคำ", "ญี่ปุ่นเจริญ", "รุ่งเรืองกิจ", "ทองประเสริฐ", "วงศ์สวัสดิ์",
        "บุญมาก", "แก้วมณี", "สุขสำราญ", "เพ็ชรรัตน์", "อินทร์แก้ว", "ชัยมงคล", "พึ่งบุญ", "ธนากร", "จันทร์เพ็ญ",
        "ศักดิ์สิทธิ์", "ปู่ทอง", "ฝั้นคำ", "มั่นคง", "เลิศล้ำ", "ตั้งจิตร", "ห้วยทราย", "น้ำใส", "ฟุ้งเฟื่อง",
        "สิทธิ์ธำรง", "กุลปั้น", "ปิ่นทอง", "ทัพพ์ทวี", "รัตนพันธุ์", "จิ๋วแจ๋ว", "ภักดี", "อ่ำพุ่ม", "ผู้ใหญ่บ้าน",
        "ปั้นหยา", "ฝ้ายคำ", "ท้าวแสน", "ดำรงค์", "ศรีปัญญา"]
places = [("คลองเตย", "คลองเตย", "กรุงเทพมหานคร", "10110"), ("ในเมือง", "เมืองขอนแก่น", "ขอนแก่น", "40000"),
          ("ช้างเผือก", "เมืองเชียงใหม่", "เชียงใหม่", "50300"), ("บ่อผุด", "เกาะสมุย", "สุราษฎร์ธานี", "84320"),
          ("ปากน้ำ", "เมืองสมุทรปราการ", "สมุทรปราการ", "10270"), ("หาดใหญ่", "หาดใหญ่", "สงขลา", "90110"),
          ("ฟ้าฮ่าม", "เมืองเชียงใหม่", "เชียงใหม่", "50000"), ("ปู่เจ้าสมิงพราย", "พระประแดง", "สมุทรปราการ", "10130")]
roads = ["ถนนสุขุมวิท", "ถนนมิตรภาพ", "ถนนห้วยแก้ว", "ถนนเพชรเกษม", "ถนนพหลโยธิน", "ซอยปู่เย็น", "ถนนฟ้าใหม่"]
names = list(itertools.product(titles, first, last))
rng.shuffle(names)
def amount():
    return round(rng.uniform(500, 250000), 2)
def month_cert(i):
    title, given, family = names[i - 1]
    sub, district, province, post = rng.choice(places)
    line = lambda a, rate: {"Date": f"2026-11-{rng.randint(1, 30):02d}", "Amount": a, "TaxAmount": round(a * rate, 2)}
    a1, a2, a3 = amount(), amount(), amount()
    return {
        "PayeeName": f"{title}{given} {family}",
        "PayeeAddress": f"{rng.randint(1, 999)}/{rng.randint(1, 99)} หมู่ {rng.randint(1, 12)} {rng.choice(roads)} "
                        f"ตำบล{sub} อำเภอ{district} จังหวัด{province} {post}",
        "PayeeTaxNo": f"{rng.randint(10**9, 10**10 - 1)}", "PayeeIdNo": f"{rng.randint(10**12, 10**13 - 1)}",
        "DateOut": "2026-12-05", "RunNo": i, "TaxType": rng.choice([1, 4, 7]), "PayerCondition": rng.choice([1, 2]),
        "Slots": {"02": line(a1, 0.03), "05": line(a2, 0.05),
                  "15": dict(line(a3, 0.01), Desp=rng.choice(["ค่าขนส่ง", "ค่าบริการ", "ค่าโฆษณา", "ค่าเช่ารถยนต์"]))}}
month = [month_cert(i) for i in range(1, 1001)]
assert len({c["PayeeName"] for c in month}) == 1000
json.dump({"certificates": month}, open(f"{work}/month.json", "w"), ensure_ascii=False)

# A month of a payer's ภ.ง.ด.53: 5,000 companies of their own, their numbers
# checked, two income lines each over the month.
def checked(twelve):
    digits = f"{twelve:012d}"
    total = sum(int(d) * (13 - i) for i, d in enumerate(digits))
    return digits + str((11 - total % 11) % 10)
def return_cert(i):
    day = 1 + i % 30
    return {
        "PayeeName": f"บริษัท ตัวอย่างขนส่ง {i} จำกัด",
        "PayeeAddress": f"{1 + i % 999} ซอยสุขุมวิท {1 + i % 71} ถนนพระราม 9 แขวงห้วยขวาง เขตห้วยขวาง กรุงเทพมหานคร 10310",
        "PayeeTaxNo": checked(10553800000 + i), "DateOut": f"2026-09-{day:02d}",
        "BookNo": 1 + i // 1000, "RunNo": 1 + i % 1000, "TaxType": 7, "PayerCondition": 1 + i % 2,
        "Slots": {"14": {"Date": f"2026-09-{day:02d}", "Amount": 25000 + i % 1000, "TaxAmount": 250 + i % 1000 / 100,
                         "Desp": "ค่าขนส่ง"},
                  "15": {"Date": f"2026-09-{1 + (day + 7) % 30:02d}", "Amount": 10000, "TaxAmount": 500,
                         "Desp": "ค่าเช่าอาคาร"}}}
json.dump({"certificates": [return_cert(i) for i in range(5000)]}, open(f"{work}/return.json", "w"),
          ensure_ascii=False)
PY
printf ',บริษัท ผู้จ่าย จำกัด, ,1 ถนนสีลม แขวงสีลม เขตบางรัก กรุงเทพมหานคร 10500, ,0105561000003, ,, ,5, ,27,\r\n' |
  iconv -f UTF-8 -t CP874 >"$work/PAYER.TXT"

# The platform is left to the program, which takes the lightest for a PDF.
unset QT_QPA_PLATFORM
# Each run's median, with hyperfine's mean and range above it.
timed() {
  local name="$1" runs="$2"
  shift 2
  hyperfine -N --warmup 3 --runs "$runs" --export-json "$work/$name.json" "$*"
  python3 -c 'import json, sys
median = json.load(open(sys.argv[1]))["results"][0]["median"]
print(f"{sys.argv[2]}: median {median * 1000:.1f} ms")' "$work/$name.json" "$name"
}
timed help 200 "$tool" --help
timed one-pdf 100 "$tool" --profile "$work/COMP.TXT" --pdf "$work/one.pdf" "$work/one.json"
timed one-png 40 "$tool" --profile "$work/COMP.TXT" --png "$work/one" "$work/one.json"
timed batch-pdf 15 "$tool" --profile "$work/COMP.TXT" --pdf "$work/batch.pdf" "$work/batch.json"
timed month-pdf 15 "$tool" --profile "$work/COMP.TXT" --pdf "$work/month.pdf" "$work/month.json"
/usr/bin/time -f "peak memory for 1000 certificates: %M KiB" \
  "$tool" --profile "$work/COMP.TXT" --pdf "$work/batch.pdf" "$work/batch.json"
/usr/bin/time -f "peak memory for 10,000 certificates: %M KiB" \
  "$tool" --profile "$work/COMP.TXT" --pdf "$work/batch10k.pdf" "$work/batch10k.json"
# The return reads the register at the usual place: one of its own here.
export XDG_DATA_HOME="$work/data"
"$tool" --profile "$work/PAYER.TXT" --record --pdf "$work/return-certificates.pdf" "$work/return.json"
# The payer's registration reference, as the return window keeps it.
python3 - "$XDG_DATA_HOME/mervane/register.sqlite" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("INSERT INTO return_settings (PayerNo, saved_at, Branch, Department, Section1, Section2, Section3, "
           "LargeTaxpayer, BranchType, UserId) VALUES ('0105561000003', '2026-10-01T00:00:00Z', '000000', "
           "'สำนักงานใหญ่', 1, 0, 0, 0, '', 'REG0001')")
db.commit()
PY
timed return-5000 10 "$tool" --profile "$work/PAYER.TXT" --return pnd53 --month 09/2569 \
  --text "$work/return.txt" --pdf "$work/return.pdf"
pdfinfo "$work/return.pdf" | awk '/^Pages:/ {print "ใบแนบ of 5,000 certificates: " $2 " sheets"}'
ls -l "$work/batch.pdf" | awk '{print "1000-page PDF: " $5 " bytes, " $5 / 1000 " bytes a page"}'
ls -l "$work/month.pdf" | awk '{print "1000-page month PDF: " $5 " bytes, " $5 / 1000 " bytes a page"}'
