# Writes tests/data/gfm_corpus.txt: one case per "%%%% name" header line; the line feed
# before the next header (or at the end of the file) separates cases and is not part of one.
# Run: python3 tests/data/make_gfm_corpus.py tests/data/gfm_corpus.txt
cases = []
def add(name, text): cases.append((name, text))

# Paragraphs and line structure
add("para/simple", "Hello world\n")
add("para/two lines", "line one\nline two\n")
add("para/blank between", "a\n\nb\n")
add("para/many blanks", "a\n\n\n\n\nb\n")
add("para/leading blank", "\n\na\n")
add("para/no final newline", "a")
add("para/trailing newlines", "a\n\n\n")
add("para/leading spaces", "   indented three\n")
add("para/trailing spaces hard break", "hard  \nbreak\n")
add("para/backslash hard break", "hard\\\nbreak\n")
add("para/long", "word " * 200 + "\n")
add("para/whitespace only lines", "a\n   \n\t\nb\n")
add("para/nbsp line", "a\n\u00a0\nb\n")
add("para/crlf", "a\r\nb\r\n\r\nc\r\n")
add("para/cr only", "a\rb\r")
add("para/tab inside", "a\tb\n")
# Headings
for lvl in range(1, 7):
    add(f"heading/atx {lvl}", "#" * lvl + f" Heading {lvl}\n\ntext\n")
add("heading/closing hashes", "## Title ##\n")
add("heading/empty", "#\n")
add("heading/with emphasis", "# A *b* **c**\n")
add("heading/with code", "## `code` head\n")
add("heading/seven hashes", "####### not a heading\n")
add("heading/no space", "#hashtag\n")
add("heading/setext 1", "Title\n=====\n")
add("heading/setext 2", "Title\n-----\n")
add("heading/setext multiline", "Two\nlines\n===\n")
add("heading/indented", "   # Indented\n")
add("heading/escaped", "\\# not heading\n")
add("heading/followed by para", "# H\npara\n")
add("heading/trailing spaces", "# Title   \n")
# Thematic breaks
for tb in ["---", "***", "___", "- - -", "* * *", "_____", " ***"]:
    add(f"hr/{tb}", f"a\n\n{tb}\n\nb\n")
add("hr/after para setext", "a\n---\n")
add("hr/at end", "text\n\n***\n")
# Code blocks
add("code/fenced", "```\ncode\n```\n")
add("code/fenced lang", "```python\nprint('x')\n```\n")
add("code/fenced info words", "```js title\nx\n```\n")
add("code/blank lines inside", "```\na\n\n\nb\n```\n")
add("code/tilde", "~~~\ncode\n~~~\n")
add("code/tilde lang", "~~~ruby\nputs 1\n~~~\n")
add("code/four backticks", "````\n```\ninner\n```\n````\n")
add("code/unclosed", "```\nnever closed\n")
add("code/empty", "```\n```\n")
add("code/indented", "    indented code\n    more\n")
add("code/indented with blank", "    a\n\n    b\n")
add("code/fence indented", "  ```\n  code\n  ```\n")
add("code/html inside", "```html\n<div>x</div>\n```\n")
add("code/markdown inside", "```md\n# not heading\n* not list\n```\n")
add("code/mermaid", "```mermaid\ngraph TD\n  A[Start] --> B[End]\n```\n")
add("code/mermaid lr", "```mermaid\nflowchart LR\n  a-->b\n  b-->|yes| c\n```\n")
add("code/sequence", "```mermaid\nsequenceDiagram\n  A->>B: hi\n```\n")
add("code/then text", "```\nx\n```\ntext\n")
add("code/text then fence", "text\n```\nx\n```\n")
add("code/tabs", "```\n\tindented\n```\n")
add("code/trailing spaces", "```\nx   \n```\n")
add("code/backticks in info", "``` a`b\nx\n```\n")
add("code/unicode", "```\nпривет 世界\n```\n")
# Block quotes
add("quote/simple", "> quote\n")
add("quote/two lines", "> a\n> b\n")
add("quote/lazy", "> a\nb\n")
add("quote/two paragraphs", "> a\n>\n> b\n")
add("quote/nested", "> > nested\n")
add("quote/with list", "> - a\n> - b\n")
add("quote/with code", "> ```\n> x\n> ```\n")
add("quote/with heading", "> # H\n")
add("quote/emphasis", "> *a* **b**\n")
add("quote/no space", ">quote\n")
add("quote/separate", "> a\n\n> b\n")
add("quote/empty", ">\n")
# Lists
add("list/dash", "- a\n- b\n- c\n")
add("list/star", "* a\n* b\n")
add("list/plus", "+ a\n+ b\n")
add("list/ordered", "1. a\n2. b\n3. c\n")
add("list/ordered paren", "1) a\n2) b\n")
add("list/ordered start", "5. a\n6. b\n")
add("list/ordered zero", "0. a\n1. b\n")
add("list/ordered same number", "1. a\n1. b\n1. c\n")
add("list/loose", "- a\n\n- b\n")
add("list/nested", "- a\n  - b\n    - c\n")
add("list/nested ordered", "1. a\n   1. b\n")
add("list/mixed nesting", "- a\n  1. b\n  2. c\n- d\n")
add("list/multi paragraph item", "- a\n\n  more\n- b\n")
add("list/lazy continuation", "- a\nb\n")
add("list/code in item", "- a\n\n  ```\n  x\n  ```\n")
add("list/change marker", "- a\n* b\n")
add("list/change ordered delim", "1. a\n2) b\n")
add("list/after para", "text\n- a\n- b\n")
add("list/then para", "- a\n- b\n\ntext\n")
add("list/empty item", "-\n- b\n")
add("list/item with emphasis", "- *a*\n- **b**\n")
add("list/item with link", "- [x](https://e.org)\n")
add("list/indented one space", " - a\n - b\n")
add("list/tab after marker", "-\ta\n")
add("list/quote in item", "- > q\n")
add("list/ordered big", "123456789. big\n")
add("list/ordered too big", "1234567890. not\n")
add("list/long", "".join(f"- item {i}\n" for i in range(40)))
add("list/two lists blank", "- a\n\n\n- b\n")
add("list/star hr ambiguity", "* a\n* * *\n")
# Task lists
add("task/unchecked", "- [ ] todo\n")
add("task/checked", "- [x] done\n")
add("task/checked upper", "- [X] done\n")
add("task/mixed", "- [ ] a\n- [x] b\n- [ ] c\n")
add("task/with plain item", "- [ ] a\n- b\n")
add("task/nested", "- [ ] a\n  - [x] b\n")
add("task/ordered", "1. [ ] a\n2. [x] b\n")
add("task/star", "* [ ] a\n")
add("task/no space", "- [ ]a\n")
add("task/empty text", "- [ ] \n")
add("task/emphasis", "- [x] **bold** done\n")
add("task/then text", "- [ ] a\n\ntext\n")
# Tables
add("table/simple", "| a | b |\n|---|---|\n| 1 | 2 |\n")
add("table/compact", "|a|b|\n|-|-|\n|1|2|\n")
add("table/alignment", "| l | c | r |\n|:--|:-:|--:|\n| 1 | 2 | 3 |\n")
add("table/no outer pipes", "a | b\n--|--\n1 | 2\n")
add("table/empty cell", "| a | b |\n|---|---|\n|   | 2 |\n")
add("table/escaped pipe", "| a \\| b | c |\n|---|---|\n| 1 | 2 |\n")
add("table/inline marks", "| *a* | **b** |\n|---|---|\n| `c` | [d](u) |\n")
add("table/header only", "| a | b |\n|---|---|\n")
add("table/ragged rows", "| a | b |\n|---|---|\n| 1 |\n| 1 | 2 | 3 |\n")
add("table/three rows then text", "|a|b|\n|-|-|\n|1|2|\n|3|4|\n\nafter\n")
add("table/after para", "para\n\n|a|\n|-|\n|1|\n")
add("table/unicode", "| имя | 名前 |\n|---|---|\n| ✓ | ✗ |\n")
add("table/wide", "|" + "|".join(f"c{i}" for i in range(12)) + "|\n|" + "|".join("-" for _ in range(12)) + "|\n|" + "|".join(str(i) for i in range(12)) + "|\n")
add("table/not a table", "| a |\n| b |\n")
add("table/indented", "  | a |\n  |---|\n  | 1 |\n")
# Inline: emphasis
for name, t in [("em star", "*em*"), ("em underscore", "_em_"), ("strong star", "**strong**"),
                ("strong underscore", "__strong__"), ("both", "***both***"), ("nested", "**a *b* c**"),
                ("nested em strong", "*a **b** c*"), ("intraword star", "a*b*c"), ("intraword underscore", "a_b_c"),
                ("unclosed", "*unclosed"), ("spaces", "* not em *"), ("strong em mix", "**a**b"),
                ("triple mixed", "***a** b*"), ("adjacent", "*a**b*"), ("punctuation", "*(a)*"),
                ("underscore punctuation", "_(a)_"), ("multiple", "*a* *b* *c*"), ("em across words", "*a b c*"),
                ("strong in word", "foo**bar**baz"), ("escaped", "\\*not em\\*")]:
    add(f"emphasis/{name}", f"text {t} end\n")
# Strikethrough
for name, t in [("double", "~~gone~~"), ("single", "~gone~"), ("in word", "a~~b~~c"), ("with em", "~~*a*~~"),
                ("unclosed", "~~open"), ("escaped", "\\~\\~no\\~\\~")]:
    add(f"strike/{name}", f"x {t} y\n")
# Code spans
for name, t in [("simple", "`code`"), ("double", "``co`de``"), ("spaces", "` a `"), ("only space", "` `"),
                ("backtick edge", "`` `a` ``"), ("html inside", "`<b>`"), ("stars inside", "`*a*`"),
                ("unclosed", "`open"), ("multiple", "`a` and `b`"), ("long", "`" + "x" * 100 + "`")]:
    add(f"codespan/{name}", f"see {t} here\n")
# Links
links = [("inline", "[text](https://example.com)"), ("title double", "[t](https://e.org \"Title\")"),
         ("title single", "[t](https://e.org 'Title')"), ("title paren", "[t](https://e.org (Title))"),
         ("angle", "[t](<https://e.org/a b>)"), ("empty url", "[t]()"), ("relative", "[t](docs/a.md)"),
         ("anchor", "[t](#section)"), ("parens in url", "[t](https://e.org/a_(b))"),
         ("escaped paren", "[t](https://e.org/a\\)b)"), ("emphasis in text", "[*em* and **s**](u)"),
         ("code in text", "[`c`](u)"), ("nested brackets", "[a [b] c](u)"), ("mailto", "[m](mailto:a@b.c)"),
         ("query", "[q](https://e.org/?a=1&b=2)"), ("entity in url", "[e](https://e.org/&amp;)"),
         ("unicode url", "[u](https://e.org/ü)"), ("percent url", "[p](https://e.org/a%20b)"),
         ("image in link", "[![alt](i.png)](https://e.org)"), ("not a link", "[not a link]"),
         ("space before paren", "[a] (b)"), ("full reference", "[text][ref]\n\n[ref]: https://e.org"),
         ("collapsed reference", "[ref][]\n\n[ref]: https://e.org"), ("shortcut reference", "[ref]\n\n[ref]: https://e.org"),
         ("reference with title", "[ref]\n\n[ref]: https://e.org \"T\""), ("reference case", "[REF]\n\n[ref]: /u"),
         ("reference before", "[ref]: /u\n\n[ref]"), ("unused definition", "[ref]: /u\n\ntext"),
         ("multiple definitions", "[a] [b]\n\n[a]: /a\n[b]: /b"), ("definition angle", "[x]\n\n[x]: <a b>")]
for name, t in links:
    add(f"link/{name}", f"{t}\n")
# Autolinks
for name, t in [("angle url", "<https://example.com>"), ("angle email", "<me@example.com>"),
                ("bare www", "see www.example.com now"), ("bare http", "go to https://example.com/path?x=1."),
                ("bare email", "mail me@example.com"), ("trailing paren", "(https://example.com)"),
                ("in code", "`https://e.org`"), ("escaped", "\\<https://e.org\\>"), ("ftp", "<ftp://e.org/f>"),
                ("www trailing punctuation", "www.example.com, and more")]:
    add(f"autolink/{name}", f"{t}\n")
# Images
images = [("simple", "![alt](pic.png)"), ("no alt", "![](pic.png)"), ("spaces encoded", "![a](my%20pic.png)"),
          ("subdir", "![a](sub/pic.png)"), ("dot slash", "![a](./pic.png)"), ("absolute outside", "![a](/etc/pic.png)"),
          ("absolute inside", "![a](/n/pic.png)"), ("web", "![a](https://e.org/p.png)"), ("title", "![a](p.png \"T\")"),
          ("svg", "![drawing](drawing.svg)"), ("upper svg", "![d](D.SVG)"), ("bare percent", "![a](50%.png)"),
          ("unicode name", "![a](%D1%84%D0%BE%D1%82%D0%BE.png)"), ("emphasis alt", "![*a*](p.png)"),
          ("followed by text", "![a](p.png) and text"), ("two on a line", "![a](p.png)![b](q.png)"),
          ("in sentence", "before ![a](p.png) after"), ("reference image", "![a][r]\n\n[r]: p.png"),
          ("angle target", "![a](<my pic.png>)"), ("literal space target", "![a](my pic.png)"),
          ("parent dir", "![a](../up.png)"), ("query", "![a](p.png?x=1)"), ("hash", "![a](p.png#frag)"),
          ("video", "![clip](clip.mov)"), ("file", "![doc](report.pdf)")]
for name, t in images:
    add(f"image/{name}", f"{t}\n")
add("image/between paragraphs", "a\n\n![x](p.png)\n\nb\n")
add("image/in list", "- ![x](p.png)\n")
add("image/in table", "| ![x](p.png) |\n|---|\n| a |\n")
# Raw HTML
add("html/block div", "<div>\ncontent\n</div>\n")
add("html/block with markdown", "<div>\n\n*md*\n\n</div>\n")
add("html/comment", "<!-- comment -->\n")
add("html/multiline comment", "<!--\na\n\nb\n-->\n")
add("html/pre", "<pre>\n  x\n</pre>\n")
add("html/script", "<script>\nvar a = 1;\n</script>\n")
add("html/details", "<details>\n<summary>S</summary>\n\nbody\n</details>\n")
add("html/table", "<table><tr><td>x</td></tr></table>\n")
add("html/inline span", "a <span class=\"x\">b</span> c\n")
add("html/inline br", "a<br>b\n")
add("html/underline", "<u>under</u> line\n")
add("html/kbd", "press <kbd>Ctrl</kbd>\n")
add("html/processing", "<?php echo 1; ?>\n")
add("html/cdata", "<![CDATA[\nx\n]]>\n")
add("html/declaration", "<!DOCTYPE html>\n")
add("html/disallowed tag", "<title>x</title>\n")
add("html/unclosed", "<div>\nopen\n")
add("html/inline comment", "a <!-- c --> b\n")
add("html/entity like tag", "a < b > c\n")
add("html/img tag", "<img src=\"a.png\" alt=\"x\">\n")
# Escapes
for name, t in [("star", "\\*"), ("underscore", "\\_"), ("backslash", "\\\\"), ("bracket", "\\["), ("hash", "\\#"),
                ("backtick", "\\`"), ("pipe", "\\|"), ("tilde", "\\~"), ("lt", "\\<"), ("bang", "\\!"),
                ("not escapable", "\\a"), ("many", "\\!\\\"\\#\\$\\%\\&\\'\\(\\)\\*\\+\\,\\-\\.\\/"),
                ("end of line", "a\\"), ("in code", "`\\*`"), ("plus start", "\\+ not list"),
                ("dash start", "\\- not list"), ("number dot", "1\\. not list"), ("gt start", "\\> not quote")]:
    add(f"escape/{name}", f"{t}\n")
# Entities
for name, t in [("amp", "&amp;"), ("copy", "&copy;"), ("numeric", "&#35;"), ("hex", "&#x1F600;"), ("nbsp", "a&nbsp;b"),
                ("invalid", "&notanentity;"), ("bare amp", "AT&T"), ("lt gt", "&lt;tag&gt;"), ("in code", "`&amp;`"),
                ("quot", "&quot;x&quot;"), ("zero", "&#0;"), ("in link", "[&amp;](u)")]:
    add(f"entity/{name}", f"{t}\n")
# Non-Latin and special text
for name, t in [("cyrillic", "Привет, мир"), ("japanese", "日本語のテキスト"), ("chinese", "中文文本"),
                ("arabic", "مرحبا بالعالم"), ("hebrew", "שלום עולם"), ("hindi", "नमस्ते दुनिया"),
                ("emoji", "Emoji 😀 🎉 👍🏽"), ("combining", "e\u0301 a\u0308"), ("zero width space", "a\u200bb"),
                ("rtl mark", "a\u200fb"), ("bom start", "\ufeffbom"), ("greek", "Ελληνικά"), ("thai", "ภาษาไทย"),
                ("mixed", "Mixed Русский 中文 العربية"), ("fullwidth", "ＡＢＣ　全角"), ("surrogate", "𝕏 𝔸")]:
    add(f"text/{name}", f"{t}\n")
add("text/cyrillic heading", "# Заголовок\n\n- пункт\n- [x] задача\n")
add("text/japanese table", "| 名前 | 値 |\n|---|---|\n| 一 | 二 |\n")
# Mixed documents and nesting
add("mix/note", "# Title\n\nIntro *text*.\n\n- [ ] task\n- [x] done\n\n```js\nx()\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n![p](p.png)\n")
add("mix/heading then list", "## List\n- a\n- b\n")
add("mix/list then heading", "- a\n# H\n")
add("mix/quote then list", "> q\n- a\n")
add("mix/code then list", "```\nx\n```\n- a\n")
add("mix/table then list", "|a|\n|-|\n|1|\n- b\n")
add("mix/hr between lists", "- a\n\n---\n\n- b\n")
add("mix/list hr no blank", "- a\n---\n")
add("mix/deep nesting", "- a\n  - b\n    - c\n      - d\n")
add("mix/quote in list in quote", "> - a\n>   > b\n")
add("mix/heading in list", "- # H\n")
add("mix/ordered after bullet", "- a\n\n1. b\n")
add("mix/paragraph list paragraph", "p\n\n- a\n\np\n")
add("mix/all inline", "**b** _i_ ~~s~~ `c` [l](u) ![i](p.png) <u>u</u>\n")
add("mix/blank runs everywhere", "\n\n# H\n\n\n\ntext\n\n\n- a\n\n\n")
add("mix/fence inside list run", "- a\n```\nx\n```\n")
add("mix/table inside quote", "> |a|\n> |-|\n> |1|\n")
add("mix/html then markdown", "<div>\nx\n</div>\n\n*after*\n")
add("mix/setext after list", "- a\n\nTitle\n===\n")
add("mix/indented code after list", "- a\n\n      code\n")
add("mix/two tables", "|a|\n|-|\n|1|\n\n|b|\n|-|\n|2|\n")
add("mix/footnote", "Text[^1].\n\n[^1]: The note.\n")
add("mix/footnote multiline", "A[^n]\n\n[^n]: first\n    continued\n")
add("mix/tasks and bullets", "- [ ] a\n\n- b\n")
add("mix/numbered then bullets", "1. a\n\n- b\n")
add("mix/quote then code", "> q\n\n```\nc\n```\n")
add("mix/three blank lines in code", "```\n\n\n\n```\n")
add("mix/list item with hard break", "- a  \n  b\n")
add("mix/image line then para", "![a](p.png)\ntext\n")
add("mix/link then image", "[l](u) ![i](p.png)\n")
add("mix/long doc", "\n\n".join(f"## Section {i}\n\nParagraph {i} with *em* and `code`.\n\n- item {i}\n- item {i}b" for i in range(15)) + "\n")
# Edge forms
add("edge/only blank", "\n\n\n")
add("edge/empty", "")
add("edge/single space", " ")
add("edge/only zws", "\u200b\n")
add("edge/hash only", "#\n")
add("edge/star only", "*\n")
add("edge/dash only", "-\n")
add("edge/pipe only", "|\n")
add("edge/gt only", ">\n")
add("edge/backticks only", "```\n")
add("edge/number only", "1.\n")
add("edge/bracket only", "[\n")
add("edge/bang bracket", "![\n")
add("edge/tab line", "\t\n")
add("edge/very long line", "x" * 5000 + "\n")
add("edge/many lines", "".join(f"line {i}\n" for i in range(200)))
add("edge/control chars", "a\u0001b\u0007c\n")
add("edge/null", "a\u0000b\n")
add("edge/lone surrogate-free astral", "\U0001F600\n")
add("edge/plus list then dash", "+ a\n\n- b\n")
add("edge/html entity in heading", "# &amp; &copy;\n")
add("edge/link with newline", "[a\nb](u)\n")
add("edge/emphasis across lines", "*a\nb*\n")
add("edge/code across lines", "`a\nb`\n")
add("edge/strike across lines", "~~a\nb~~\n")
add("edge/list number dot in text", "The year 2024. Was good\n")
add("edge/starts with number dot", "2024. Was good\n")
add("edge/starts with dash", "- \n")
add("edge/starts with plus word", "+word\n")
add("edge/equals line", "===\n")
add("edge/dash line after blank", "a\n\n--\n")
add("edge/table row like", "a|b\n")
add("edge/underscores word", "snake_case_name\n")
add("edge/stars math", "2*3*4\n")
add("edge/tilde path", "~/home/file\n")
add("edge/angle brackets text", "a <b c\n")
add("edge/url with underscores", "https://e.org/a_b_c\n")
add("edge/image empty target", "![a]()\n")
add("edge/nested image alt brackets", "![a [b]](p.png)\n")
add("edge/link in image alt", "![[l](u)](p.png)\n")
add("edge/trailing backslash paragraph", "end\\\n")
add("edge/indented four after para", "para\n    still para\n")
add("edge/indented fence close", "```\nx\n   ```\n")
add("edge/hr with spaces", "-  -  -\n")
add("edge/task in quote", "> - [ ] t\n")
add("edge/mermaid with blank", "```mermaid\ngraph TD\n\n  A-->B\n```\n")
add("edge/svg image in list", "- ![d](d.svg)\n")

import sys
assert len(cases) >= 300, len(cases)
names = set()
with open(sys.argv[1], "w", encoding="utf-8", newline="") as f:
    for name, text in cases:
        assert name not in names, name
        names.add(name)
        assert "\n%%%% " not in "\n" + text
        # One line feed ends every case; the reader drops it.
        f.write(f"%%%% {name}\n{text}\n")
print(len(cases))
