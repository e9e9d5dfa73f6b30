#!/usr/bin/env python3
"""Generates data/tables/pinyin.inc: one toneless pinyin reading for every
character that GBK holds, from Unihan's readings and the reviewed list
data/tools/pinyin_overrides.txt (Python standard library only); besides, the
other modern readings of polyphonic characters (for searching) and the
readings of the override list's words.

Usage: gen_pinyin.py [Unihan_Readings.txt.bz2] [output] [overrides]
"""
import bz2
import sys
import unicodedata

READINGS = sys.argv[1] if len(sys.argv) > 1 else '/usr/share/unicode/Unihan_Readings.txt.bz2'
OUTPUT = sys.argv[2] if len(sys.argv) > 2 else 'data/tables/pinyin.inc'
OVERRIDE_LIST = sys.argv[3] if len(sys.argv) > 3 else 'data/tools/pinyin_overrides.txt'

# Fields in order of preference; the first that has a value wins.
FIELDS = ['kMandarin', 'kHanyuPinlu', 'kTGHZ2013', 'kXHC1983', 'kHanyuPinyin']
# Modern dictionaries whose every reading of a character a search may match
# (kHanyuPinyin also lists classical readings that nobody types).
OTHER_FIELDS = ['kMandarin', 'kXHC1983', 'kTGHZ2013']
GREEK = ['a', 'b', 'g', 'd', 'e', 'z', 'e', 'th', 'i', 'k', 'l', 'm', 'n', 'x',
         'o', 'p', 'r', 's', 't', 'u', 'ph', 'kh', 'ps', 'o']
KEPT = set('()[]0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz')


def toneless(reading):
    # ü (also with a tone mark) is written v, as in lv and nv.
    reading = unicodedata.normalize('NFD', reading).replace('u\u0308', 'v').replace('U\u0308', 'v')
    out = ''.join(c for c in reading if not unicodedata.combining(c))
    out = out.lower()
    return out if out.isascii() and out.isalpha() else None


def first_reading(field, value):
    if field == 'kHanyuPinlu':
        word = value.split()[0].split('(')[0]
    elif field in ('kTGHZ2013', 'kXHC1983', 'kHanyuPinyin'):
        word = value.split()[0].split(':')[1].split(',')[0]
    else:
        word = value.split()[0]
    return toneless(word)


def all_readings(field, value):
    out = []
    for item in value.split():
        words = item.split(':')[1].split(',') if ':' in item else [item.split('(')[0]]
        for word in words:
            r = toneless(word)
            if r and r not in out:
                out.append(r)
    return out


def load_overrides(path):
    """Character readings and word readings of the reviewed list."""
    chars, words = {}, {}
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            fields = line.split('#', 1)[0].split()
            if not fields:
                continue
            text, readings = fields[0], fields[1:]
            if len(readings) != len(text) or not all(r.isascii() and r.isalpha() and r.islower() for r in readings):
                sys.exit('%s:%d: one lower-case reading per character expected' % (path, number))
            if len(text) == 1:
                chars[text] = readings[0]
            else:
                words[text] = readings
    return chars, words


def load_readings():
    table = {}
    with bz2.open(READINGS, 'rt', encoding='utf-8') as f:
        for line in f:
            if line.startswith('#') or not line.strip():
                continue
            code, field, value = line.rstrip('\n').split('\t', 2)
            if field not in FIELDS:
                continue
            table.setdefault(chr(int(code[2:], 16)), {})[field] = value
    return table


def number_row(trail):
    for lo, hi in ((0xA1, 0xAA), (0xB1, 0xC4), (0xC5, 0xD8), (0xD9, 0xE2), (0xE5, 0xEE), (0xF1, 0xFC)):
        if lo <= trail <= hi:
            return str(trail - lo + 1)
    return None


def special_reading(lead, trail):
    if lead == 0xA2:
        return number_row(trail)
    if lead == 0xA3:
        c = chr(trail - 0x80)
        return c if c in KEPT else None
    if lead == 0xA6:
        if 0xA1 <= trail <= 0xB8:
            return GREEK[trail - 0xA1]
        if 0xC1 <= trail <= 0xD8:
            return GREEK[trail - 0xC1]
    return None


def main():
    readings = load_readings()
    overrides, words = load_overrides(OVERRIDE_LIST)
    chars = {}
    for lead in range(0x81, 0xFF):
        for trail in range(0x40, 0xFF):
            if trail == 0x7F:
                continue
            try:
                c = bytes([lead, trail]).decode('gbk')
            except UnicodeDecodeError:
                continue
            if len(c) != 1 or 0xE000 <= ord(c) <= 0xF8FF or c in chars:
                continue
            if 0xA1 <= lead <= 0xA9:
                r = special_reading(lead, trail)
            elif c in overrides:
                r = overrides[c]
            else:
                fields = readings.get(c) or readings.get(unicodedata.normalize('NFKC', c)) or {}
                r = None
                for name in FIELDS:
                    if name in fields:
                        r = first_reading(name, fields[name])
                        if r:
                            break
            if r:
                chars[c] = r
    missing = [c for c in (bytes([lead, trail]).decode('gb2312', 'ignore')
                           for lead in range(0xB0, 0xF8) for trail in range(0xA1, 0xFF)) if c and c not in chars]
    if missing:
        sys.exit('GB2312 characters without a reading: ' + ''.join(missing))
    others = {}
    for c, primary in chars.items():
        if not '\u4e00' <= c <= '\u9fff' and not '\u3400' <= c <= '\u4dbf':
            continue
        fields = readings.get(c, {})
        extra = []
        for name in OTHER_FIELDS:
            for r in all_readings(name, fields[name]) if name in fields else []:
                if r != primary and r not in extra:
                    extra.append(r)
        if extra:
            others[c] = extra
    for word, rs in words.items():
        for c, r in zip(word, rs):
            if c not in chars:
                sys.exit('word %s: %s has no reading' % (word, c))
            if r != chars[c] and r not in others.setdefault(c, []):
                others[c].append(r)
    syllables = sorted(set(chars.values()) | {r for rs in others.values() for r in rs})
    index = {s: i + 1 for i, s in enumerate(syllables)}
    codes = sorted(ord(c) for c in chars)
    assert codes[-1] <= 0xFFFF
    # Runs of consecutive code points: start, count, then the readings' numbers.
    runs = []
    i = 0
    while i < len(codes):
        j = i
        while j + 1 < len(codes) and codes[j + 1] == codes[j] + 1:
            j += 1
        runs.append([codes[i], j - i + 1] + [index[chars[chr(c)]] for c in codes[i:j + 1]])
        i = j + 1
    with open(OUTPUT, 'w', encoding='ascii') as out:
        out.write('// Generated by data/tools/gen_pinyin.py from Unihan readings; do not edit.\n')
        out.write('// %d characters, %d readings.\n' % (len(chars), len(syllables)))
        out.write('static const char *const kSyllables[] = {\n')
        for k in range(0, len(syllables), 12):
            out.write(''.join('"%s",' % s for s in syllables[k:k + 12]) + '\n')
        out.write('};\n')
        out.write('// Runs: first code point, count, then one 1-based syllable number per character.\n')
        out.write('static const unsigned short kPinyinRuns[] = {\n')
        flat = [v for run in runs for v in run]
        for k in range(0, len(flat), 20):
            out.write(','.join(str(v) for v in flat[k:k + 20]) + ',\n')
        out.write('};\n')
        out.write('// Other readings of polyphonic characters: code point, syllable number.\n')
        out.write('static const unsigned short kOtherReadings[] = {\n')
        flat = [v for c in sorted(others, key=ord) for r in others[c] for v in (ord(c), index[r])]
        for k in range(0, len(flat), 20):
            out.write(','.join(str(v) for v in flat[k:k + 20]) + ',\n')
        out.write('};\n')
        out.write('// Words whose characters read otherwise than alone: the word, its readings.\n')
        out.write('struct WordReading { const char16_t *word; const char *readings; };\n')
        out.write('static const WordReading kWordReadings[] = {\n')
        for word in sorted(words):
            out.write('{u"%s", "%s"},\n' % (''.join('\\u%04x' % ord(c) for c in word), ' '.join(words[word])))
        out.write('};\n')
    print('%d characters, %d readings, %d runs, %d polyphonic, %d words'
          % (len(chars), len(syllables), len(runs), len(others), len(words)))


if __name__ == '__main__':
    main()
