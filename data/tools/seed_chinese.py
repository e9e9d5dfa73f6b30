"""Pinyin initials and simplified-to-traditional text for seed data, built with
the same character rules as the program's own tables (gen_pinyin.py and
gen_chinese_variants.py), so that regenerating a code on screen gives the
value that the seed data holds."""

import os
import sys
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
_argv, sys.argv = sys.argv, sys.argv[:1]  # the generators read paths from argv at import
try:
    import gen_chinese_variants as variants_gen
    import gen_pinyin as pinyin_gen
finally:
    sys.argv = _argv


class Unihan:
    def __init__(self):
        self._readings = pinyin_gen.load_readings()
        here = os.path.dirname(os.path.abspath(__file__))
        self._overrides, self._words = pinyin_gen.load_overrides(os.path.join(here, 'pinyin_overrides.txt'))
        self._traditional = variants_gen.load('kTraditionalVariant')
        self._reading_cache = {}

    def _reading(self, ch):
        if ch not in self._reading_cache:
            r = None
            if ch in self._overrides:
                r = self._overrides[ch]
            else:
                fields = self._readings.get(ch) or self._readings.get(unicodedata.normalize('NFKC', ch)) or {}
                for name in pinyin_gen.FIELDS:
                    if name in fields:
                        r = pinyin_gen.first_reading(name, fields[name])
                        if r:
                            break
            self._reading_cache[ch] = r
        return self._reading_cache[ch]

    def _word_at(self, text, i):
        """The longest listed word that begins at text[i], or None."""
        found = [w for w in self._words if text.startswith(w, i)]
        return max(found, key=len) if found else None

    def pinyin_initials(self, text):
        out = []
        i = 0
        while i < len(text):
            word = self._word_at(text, i)
            if word:
                out.extend(r[0].upper() for r in self._words[word])
                i += len(word)
                continue
            ch = text[i]
            i += 1
            if 0xFF01 <= ord(ch) <= 0xFF5E:  # full-width ASCII reads as its ASCII twin
                ch = chr(ord(ch) - 0xFEE0)
            if ch.isascii():
                if ch in pinyin_gen.KEPT:
                    out.append(ch.upper())
                continue
            r = self._reading(ch)
            if r:
                out.append(r[0].upper())
        return ''.join(out)

    def to_traditional(self, text):
        out = []
        for ch in text:
            try:
                in_gb2312 = len(ch.encode('gb2312')) == 2
            except UnicodeEncodeError:
                in_gb2312 = False
            if in_gb2312:
                ch = variants_gen.choose(ch, self._traditional.get(ch), variants_gen.TO_TRADITIONAL, 'big5')
            out.append(ch)
        return ''.join(out)
