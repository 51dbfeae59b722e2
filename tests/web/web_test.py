#!/usr/bin/python3
"""velabrin.html, opened from disk in headless Chromium and used as a person would, must write
byte for byte what velabrin-convert writes for the same picture and options.

    /usr/bin/python3 tests/web/web_test.py --page build-web/velabrin.html \\
        --convert build/bin/velabrin-convert --screenshots build-web/screenshots [-k PATTERN]

One browser serves every case; the page is reloaded only where a case needs its start-up state.
Any further arguments go to unittest (-k, -v, -f).
"""

import argparse
import itertools
import os
import re
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import fixtures  # noqa: E402
from command_line import CommandLine  # noqa: E402
from fixtures import Fixtures  # noqa: E402

try:
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import Select
    from velabrin_page import Browser, Page, find_chromedriver, find_chromium
    SELENIUM_PROBLEM = None
except ImportError as error:  # reported by setUpModule, so that the run says why it failed
    SELENIUM_PROBLEM = "%s (Debian's python3-selenium serves /usr/bin/python3 only)" % error

# The public BMP suite sits beside the project's checkout, as for the native tests; --bmpsuite
# points elsewhere. Without it, the cases that read its files are skipped and say so.
BMPSUITE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                         "..", "shared", "bmpsuite"))
# PngSuite as Debian's golang-1.19-src carries it (make web-test-deps installs it); --pngsuite
# points elsewhere. Without it, the cases that read its files are skipped and say so.
PNGSUITE = "/usr/share/go-1.19/src/image/png/testdata/pngsuite"
ARGUMENTS = None

# The page reads more kinds than the command line, through the browser, and says so.
PAGE_UNKNOWN_KIND = ("não é uma imagem que esta página leia (bitmap BMP, PNG, GIF, JPEG, ícone, "
                     "ou outro tipo que o navegador decodifique, como WebP)")


class Session:
    """The one browser, page, command line and fixture set shared by every case."""
    browser = None
    page = None
    cli = None
    fixtures = None
    work = None


def setUpModule():
    if SELENIUM_PROBLEM:
        raise RuntimeError("selenium cannot be imported: " + SELENIUM_PROBLEM)
    page_path = os.path.abspath(ARGUMENTS.page)
    if not os.path.isfile(page_path):
        raise RuntimeError("no page at %s: build it with make web" % page_path)
    if not os.access(ARGUMENTS.convert, os.X_OK):
        raise RuntimeError("no velabrin-convert at %s: build it with make build" %
                           ARGUMENTS.convert)
    chromium, chromedriver = find_chromium(), find_chromedriver()
    if not chromium or not chromedriver:
        raise RuntimeError("Chromium (%s) or chromedriver (%s) is missing: install Debian's "
                           "chromium and chromium-driver, or set VELABRIN_CHROMIUM" % (
                               chromium, chromedriver))
    Session.work = tempfile.mkdtemp(prefix="velabrin_web_")
    Session.cli = CommandLine(ARGUMENTS.convert, Session.work)
    Session.fixtures = Fixtures(os.path.join(Session.work, "arquivos"), Session.cli)
    os.makedirs(Session.fixtures.folder)
    Session.fixtures.make()
    started = time.monotonic()
    Session.browser = Browser(chromium, chromedriver, Session.work)
    Session.page = Page(Session.browser, page_path)
    ready = Session.page.open()
    print("\ntime to ready: %.0f ms (window.velabrinProntoEm; Chromium's start and the page's "
          "load took %.0f ms in all)" % (ready, (time.monotonic() - started) * 1000),
          file=sys.stderr)


def tearDownModule():
    if Session.page and len(Session.page.ready_times) > 1:
        later = sorted(Session.page.ready_times[1:])
        print("\ntime to ready: %.0f ms at first load; %d reloads, median %.0f ms" % (
            Session.page.ready_times[0], len(later), later[len(later) // 2]), file=sys.stderr)
    if Session.browser:
        Session.browser.quit()
    if Session.work and not ARGUMENTS.keep:
        shutil.rmtree(Session.work, ignore_errors=True)
    elif Session.work:
        print("work folder kept: " + Session.work, file=sys.stderr)


# Comparison with a readable first difference.

def first_text_difference(expected, got):
    if expected == got:
        return None
    wanted, found = expected.splitlines(keepends=True), got.splitlines(keepends=True)
    for number, (a, b) in enumerate(zip(wanted, found), start=1):
        if a != b:
            column = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]),
                          min(len(a), len(b)))
            return "line %d differs from byte %d:\n  expected %r\n  got      %r" % (
                number, column + 1, a, b)
    shorter = min(len(wanted), len(found))
    return ("the first %d lines agree; then expected %r, got %r (expected %d lines, %d bytes; "
            "got %d lines, %d bytes)" % (
                shorter, wanted[shorter] if shorter < len(wanted) else b"<end>",
                found[shorter] if shorter < len(found) else b"<end>",
                len(wanted), len(expected), len(found), len(got)))


def first_byte_difference(expected, got):
    if expected == got:
        return None
    at = next((i for i in range(min(len(expected), len(got))) if expected[i] != got[i]),
              min(len(expected), len(got)))
    window = slice(max(0, at - 8), at + 8)
    return ("byte %d differs (expected %d bytes, got %d):\n  expected ...%s\n  got      ...%s" % (
        at, len(expected), len(got), expected[window].hex(" "), got[window].hex(" ")))


def as_bytes(text):
    return text.encode("utf-8") if isinstance(text, str) else text


OPTION_FLAGS = (("asm", "--asm"), ("decimal", "--decimal"), ("invert", "--invert"),
                ("image_only", "--image-only"))


def every_option_combination():
    """(label, page options, command line flags) for the 16 combinations of the four options."""
    for chosen in itertools.product((False, True), repeat=len(OPTION_FLAGS)):
        options = {key: on for (key, _), on in zip(OPTION_FLAGS, chosen)}
        flags = [flag for (_, flag), on in zip(OPTION_FLAGS, chosen) if on]
        yield " ".join(flag[2:] for flag in flags) or "c hex", options, flags


def options_from_flags(flags):
    """The page's options for command line flags, so that a table needs to state only one."""
    options = {"asm": "--asm" in flags, "decimal": "--decimal" in flags,
               "invert": "--invert" in flags, "image_only": "--image-only" in flags,
               "page_safe": "--page-safe" in flags, "lf": "--lf" in flags}
    if "--name" in flags:
        options["name"] = flags[flags.index("--name") + 1]
    if "--format" in flags:
        options["form"] = flags[flags.index("--format") + 1]
    return options


def stem(path):
    return os.path.splitext(os.path.basename(path))[0]


class PageTest(unittest.TestCase):
    maxDiff = None

    def tearDown(self):
        # Drained case by case, so that no request is lost from a bounded log buffer.
        if Session.browser:
            Session.browser.collect_requests()

    @property
    def page(self):
        return Session.page

    @property
    def cli(self):
        return Session.cli

    @property
    def fx(self):
        return Session.fixtures

    def assertSameText(self, expected, got, what):
        difference = first_text_difference(as_bytes(expected), as_bytes(got))
        if difference:
            # What the page last said often tells why (a load that failed, an error).
            self.fail("%s is not what velabrin-convert writes: %s\n  #mensagem: %r" % (
                what, difference, self.page.message()))

    def assertSameBytes(self, expected, got, what):
        difference = first_byte_difference(expected, got)
        if difference:
            self.fail("%s is not what velabrin-convert writes: %s" % (what, difference))

    def check_code(self, expected, name_stem=None, asm=False, ways=("copiar", "baixar", "codigo"),
                   extension=None):
        """The page's code, read every way a person can take it, against expected bytes; the
        download is name_stem + extension (.asm or .h by asm when not given)."""
        if "copiar" in ways:
            with self.subTest(via="#copiar"):
                self.assertSameText(expected, self.page.copy(), "the text #copiar copied")
        if "baixar" in ways:
            with self.subTest(via="#baixar"):
                name, data = self.page.download("baixar")
                self.assertSameText(expected, data, "the file #baixar saved (%s)" % name)
                if name_stem is not None:
                    self.assertEqual(name, name_stem + (extension or (".asm" if asm else ".h")),
                                     "name of the file #baixar saved")
        if "codigo" in ways:
            with self.subTest(via="#codigo"):
                # A textarea's value turns every line end into LF.
                self.assertSameText(expected.replace(b"\r\n", b"\n"), self.page.code_value(),
                                    "#codigo's text (line ends as LF)")

    def load_and_convert(self, path, **options):
        self.page.load_picture(path)
        self.page.set_options(**options)
        self.page.convert()

    def check_load_failure(self, path, expected_reason=None):
        _, reason = self.cli.failure([path], path)
        self.page.load_picture(path)
        self.assertEqual(self.page.message(),
                         "%s: %s" % (os.path.basename(path), expected_reason or reason),
                         "#mensagem after loading %s" % os.path.basename(path))


class CodeTest(PageTest):
    """Conversion: every option, every decoder, every way a picture gets in."""

    def test_start_up_picture_in_every_option_combination(self):
        self.page.open()
        for label, options, flags in every_option_combination():
            with self.subTest(case="inicio: " + label):
                self.page.set_options(**options)
                self.page.convert()
                self.check_code(self.cli.run(flags), "imagem", options["asm"])

    def test_busy_picture_in_every_option_combination(self):
        self.page.load_picture(self.fx.busy)
        for label, options, flags in every_option_combination():
            with self.subTest(case="ruido.bmp: " + label):
                self.page.set_options(**options)
                self.page.convert()
                self.check_code(self.cli.run(flags + [self.fx.busy]), "ruido", options["asm"])

    def test_bitmap_decoder_families(self):
        require_bmpsuite(self)
        good = os.path.join(BMPSUITE, "g")
        cases = [("g/" + name, os.path.join(good, name)) for name in sorted(os.listdir(good))]
        # Odd but legal files that velabrin-convert reads, and bad ones whose odd fields it
        # may ignore (their README says so).
        for folder, names in (
                ("q", ("pal1p1", "pal2", "pal2color", "pal4rlecut", "pal8rletrns", "pal8offs",
                       "pal8oversizepal", "pal8os2sp", "pal8os2v2-16", "pal8os2v2-40sz",
                       "rgb16-231", "rgba16-1924", "rgb24largepal", "rgb32-111110", "rgb32h52",
                       "rgba32h56", "rgba32abf", "rgba32-1010102", "rgb32fakealpha")),
                ("b", ("badbitssize", "badfilesize", "baddens1", "baddens2"))):
            cases += [("%s/%s.bmp" % (folder, name),
                       os.path.join(BMPSUITE, folder, name + ".bmp")) for name in names]
        cases += [("1-bit de cima para baixo (gerado)", self.fx.busy_top_down),
                  ("tests/data/sample_picture.bmp",
                   os.path.join(self.cli.root, "tests", "data", "sample_picture.bmp"))]
        for label, path in cases:
            with self.subTest(case=label):
                self.load_and_convert(path)
                self.check_code(self.cli.run([path]), stem(path), ways=("copiar",))

    def test_pictures_the_browser_decodes(self):
        data = os.path.join(self.cli.root, "tests", "data")
        fx = self.fx
        cases = [
            ("PNG em degradê (canto de cima)", os.path.join(data, "prepare_gradient.png")),
            ("JPEG de foto (canto de cima)", os.path.join(data, "prepare_photo.jpg")),
            ("PNG com nome .bmp", os.path.join(data, "sample_picture_png.bmp")),
            ("PNG preto e branco (gerado)", fx.busy_png),
            ("PNG semitransparente nas bordas do limiar", fx.alpha_png),
            ("PNG com gAMA linear", fx.gamma_png),
            ("JPEG com orientação EXIF 6, lido como gravado", fx.rotated_jpeg),
            ("JPEG com orientação EXIF 3 (Motorola), lido como gravado", fx.upside_down_jpeg),
            ("PNG com eXIf, lido como gravado", fx.rotated_png),
            ("JPEG preto e branco (ImageMagick)", fx.bw_jpeg),
            ("GIF (ImageMagick)", fx.busy_gif),
            ("ícone (ImageMagick)", fx.busy_icon),
        ]
        for label, path in cases:
            with self.subTest(case=label):
                if path is None:
                    self.skipTest("this fixture is made with ImageMagick: " +
                                  "; ".join(sorted(set(fx.skipped.values()))))
                self.load_and_convert(path)
                self.check_code(self.cli.run([path]), stem(path), ways=("copiar", "baixar"))

    def test_pasted_and_dropped_pictures(self):
        expected = self.cli.run([self.fx.busy])
        with open(self.fx.busy_png, "rb") as f:
            png = f.read()
        with open(self.fx.busy, "rb") as f:
            bmp = f.read()
        with self.subTest(case="PNG colado com Ctrl+V"):
            self.page.load_picture(self.fx.start)
            self.page.write_clipboard_picture(png, "image/png")
            self.page.act("Ctrl+V of a PNG", lambda: self.page.press(Keys.CONTROL, "v"),
                          settle=True)
            self.page.set_options()
            self.page.convert()
            self.check_code(expected, ways=("copiar",))
        with self.subTest(case="BMP solto na página"):
            self.page.load_picture(self.fx.start)
            self.page.drop_file(bmp, "solto.bmp", "image/bmp")
            self.page.set_options()
            self.page.convert()
            self.check_code(expected, "solto", ways=("copiar", "baixar"))

    def test_names_page_safe_and_line_ends(self):
        cases = [
            ("nome logo em C", ["--name", "logo"]),
            ("nome logo em asm decimal", ["--asm", "--decimal", "--name", "logo"]),
            ("nome de 24 letras", ["--name", "a_b_c_d_e_f_g_h_i_j_k_l_"]),
            ("página segura", ["--asm", "--page-safe"]),
            ("página segura decimal invertida com nome",
             ["--asm", "--page-safe", "--decimal", "--invert", "--name", "logo"]),
            ("LF em C", ["--lf"]),
            ("LF em asm somente imagem decimal", ["--asm", "--image-only", "--decimal", "--lf"]),
            ("LF com página segura e nome",
             ["--asm", "--page-safe", "--lf", "--name", "quadro_2"]),
        ]
        self.page.load_picture(self.fx.busy)
        for label, flags in cases:
            with self.subTest(case=label):
                options = options_from_flags(flags)
                self.page.set_options(**options)
                self.page.convert()
                self.check_code(self.cli.run(flags + [self.fx.busy]), "ruido", options["asm"])
        self.page.set_options()

    def test_a_name_that_breaks_the_rule_gives_the_reason(self):
        self.page.load_picture(self.fx.busy)
        # Each form adds its own rule to the tables': C, C++ and Python keep some words.
        for label, name, form in (("começa com algarismo", "9x", "c"), ("hífen", "com-hifen", "c"),
                                  ("acento", "ação", "c"), ("25 letras", "a" * 25, "c"),
                                  ("palavra que C reserva, em stdint", "int", "stdint"),
                                  ("palavra que Python reserva, em MicroPython", "lambda",
                                   "micropython"),
                                  ("nome que o código usa, em Arduino", "PROGMEM", "arduino")):
            with self.subTest(case=label):
                reason = self.cli.usage_error(["--format", form, "--name", name], "--name")
                self.page.set_options(name=name, form=form)
                if self.page.el("converter").is_enabled():
                    self.page.convert()
                message = self.page.message()
                self.assertIn(reason, message, "#mensagem for the name %r" % name)
                self.assertEqual(self.page.text_of("nome-problema"), reason,
                                 "#nome-problema for the name %r" % name)
                # The code shown is the earlier choices': it must not leave the page as if it
                # were these, and the reason stays in sight.
                for button in ("copiar", "baixar"):
                    self.assertFalse(self.page.el(button).is_enabled(),
                                     "#%s enabled while the name %r is refused" % (button, name))
                self.assertEqual(self.page.message(), message, "#mensagem after a moment")
        self.page.set_options()
        self.page.convert()
        for button in ("copiar", "baixar"):
            self.assertTrue(self.page.el(button).is_enabled(),
                            "#%s enabled once the name is fine again" % button)

    def test_options_that_do_not_apply_are_disabled(self):
        self.page.set_options()
        # The reason each disabled control shows beside it, in the page's words; page-safe
        # tables have a hint of their own, which says when they apply.
        no_page_safe = {"pagina-segura": None}
        no_image_only = dict(no_page_safe, **{
            "somente-imagem": "Só as tabelas do programa, em C ou Assembler, vêm sem declarações."})
        no_name = "Sem declarações não há nomes de tabelas."
        cases = [  # label, options, {disabled control: its reason}
            ("C", {}, no_page_safe),
            ("asm", {"asm": True}, {}),
            ("C somente imagem", {"image_only": True}, dict(no_page_safe, nome=no_name)),
            ("asm somente imagem", {"asm": True, "image_only": True},
             dict(no_page_safe, nome=no_name)),
            ("stdint", {"form": "stdint"}, no_image_only),
            ("arduino", {"form": "arduino"}, no_image_only),
            ("micropython", {"form": "micropython"}, no_image_only),
            ("gfx", {"form": "gfx"}, no_image_only),
            ("xbm", {"form": "xbm"}, dict(no_image_only, base="Quem lê XBM só lê hexadecimal.")),
            ("raw", {"form": "raw"}, dict(
                no_image_only, base="O binário são os próprios bytes, não números escritos.",
                nome="O binário não tem nome: são só os bytes do LCD.",
                **{"fim-de-linha": "O binário não tem linhas."})),
        ]
        controls = {"somente-imagem": ("somente-imagem",), "pagina-segura": ("pagina-segura",),
                    "nome": ("nome",), "base": ("base-hex", "base-dec"),
                    "fim-de-linha": ("fim-de-linha",)}
        for label, options, disabled in cases:
            with self.subTest(case=label):
                self.page.set_options(**options)
                self.page.settle()
                for control, ids in controls.items():
                    for element_id in ids:
                        self.assertEqual(self.page.el(element_id).is_enabled(),
                                         control not in disabled, "#%s enabled" % element_id)
                    if control == "pagina-segura":
                        continue
                    reason = self.page.el(control + "-motivo")
                    self.assertEqual(reason.text.strip(), disabled.get(control) or "",
                                     "#%s-motivo" % control)
        self.page.set_options()


# The file each form is saved as, as --format's list gives it, in the order the page offers them.
FORM_EXTENSIONS = {"c": ".h", "asm": ".asm", "stdint": ".h", "arduino": ".h",
                   "micropython": ".py", "xbm": ".xbm", "gfx": ".h", "raw": ".bin"}


class FormTest(PageTest):
    """The output forms of --format, each chosen in #formato."""

    def watch_download_types(self):
        """From now on the page's downloads note their MIME type in velabrinTesteTipos."""
        self.page.js("""
            if (!window.velabrinTesteTipos) {
                window.velabrinTesteTipos = [];
                const make = URL.createObjectURL;
                URL.createObjectURL = blob => {
                    window.velabrinTesteTipos.push(blob.type);
                    return make.call(URL, blob);
                };
            }""")

    def last_download_type(self):
        return self.page.js("return window.velabrinTesteTipos.at(-1);")

    def test_the_page_offers_every_form(self):
        offered = [option.get_attribute("value")
                   for option in Select(self.page.el("formato")).options]
        self.assertEqual(offered, list(FORM_EXTENSIONS), "#formato's forms")
        self.assertEqual(self.page.el("formato").get_property("value"), "c",
                         "#formato at start-up")

    def test_every_text_form_writes_what_the_command_line_writes(self):
        cases = [  # label, velabrin-convert's flags, --format first
            ("c", ["--format", "c"]),
            ("c com nome int, que as tabelas aceitam", ["--format", "c", "--name", "int"]),
            ("asm página segura", ["--format", "asm", "--page-safe"]),
            ("stdint", ["--format", "stdint"]),
            ("stdint decimal invertido com nome e LF",
             ["--format", "stdint", "--decimal", "--invert", "--name", "logo", "--lf"]),
            ("arduino", ["--format", "arduino"]),
            ("arduino decimal com nome", ["--format", "arduino", "--decimal", "--name", "logo"]),
            ("micropython", ["--format", "micropython"]),
            ("micropython decimal invertido com LF",
             ["--format", "micropython", "--decimal", "--invert", "--lf"]),
            ("xbm", ["--format", "xbm"]),
            ("xbm invertido com nome e LF",
             ["--format", "xbm", "--invert", "--name", "quadro_2", "--lf"]),
            ("gfx", ["--format", "gfx"]),
            ("gfx decimal invertido com LF", ["--format", "gfx", "--decimal", "--invert", "--lf"]),
        ]
        self.page.load_picture(self.fx.busy)
        for label, flags in cases:
            with self.subTest(case=label):
                self.page.set_options(**options_from_flags(flags))
                self.page.convert()
                self.check_code(self.cli.run(flags + [self.fx.busy]), "ruido",
                                extension=FORM_EXTENSIONS[flags[1]])
        self.page.set_options()

    def test_raw_bytes_are_downloaded_as_binary_and_shown_in_hexadecimal(self):
        self.watch_download_types()
        self.page.load_picture(self.fx.busy)
        for label, invert in (("raw", False), ("raw invertido", True)):
            with self.subTest(case=label):
                self.page.set_options(form="raw", invert=invert)
                self.page.convert()
                expected = self.cli.run(["--format", "raw"] + (["--invert"] if invert else []) +
                                        [self.fx.busy])
                name, data = self.page.download("baixar")
                self.assertSameBytes(expected, data, "the file #baixar saved (%s)" % name)
                self.assertEqual(name, "ruido.bin", "name of the file #baixar saved")
                self.assertEqual(self.last_download_type(), "application/octet-stream",
                                 "the download's MIME type")
                self.assertFalse(self.page.el("copiar").is_enabled(),
                                 "#copiar enabled for bytes that are not text")
                lines = self.page.code_value().split("\n")
                self.assertEqual(lines[:3], [
                    "504 bytes binários, na ordem do LCD: use Baixar.",
                    "Não são texto para copiar; em hexadecimal, para conferir:", ""],
                    "#codigo's note")
                dump = lines[3:]
                for number, line in enumerate(dump):
                    self.assertEqual(line[:6], "%04X  " % (16 * number), "#codigo's offsets")
                self.assertSameBytes(expected, bytes.fromhex(" ".join(
                    line[6:] for line in dump)), "the bytes #codigo shows")
        with self.subTest(case="texto depois do binário"):
            self.page.set_options(form="stdint")
            self.page.convert()
            self.check_code(self.cli.run(["--format", "stdint", self.fx.busy]), "ruido",
                            ways=("copiar", "baixar"))
            self.assertEqual(self.last_download_type(), "text/plain", "the download's MIME type")
        self.page.set_options()

    def test_a_choice_that_does_not_apply_waits_for_a_form_it_does(self):
        # Each sequence starts from choices made on one form, then picks others: the code is
        # always the command line's for the choices that apply, and the others come back.
        sequences = [
            ("decimal, nome e LF", {"form": "stdint", "decimal": True, "name": "logo", "lf": True},
             [("xbm", ["--name", "logo", "--lf"]), ("raw", []),
              ("micropython", ["--decimal", "--name", "logo", "--lf"])]),
            ("somente imagem", {"image_only": True},
             [("gfx", []), ("asm", ["--image-only"])]),
        ]
        self.page.load_picture(self.fx.busy)
        for label, options, steps in sequences:
            self.page.set_options(**options)
            for word, flags in steps:
                with self.subTest(case="%s, depois %s" % (label, word)):
                    self.page.choose_form(word)
                    self.page.convert()
                    expected = self.cli.run(["--format", word] + flags + [self.fx.busy])
                    if word == "raw":
                        name, data = self.page.download("baixar")
                        self.assertSameBytes(expected, data, "the file #baixar saved (%s)" % name)
                    else:
                        self.check_code(expected, "ruido", extension=FORM_EXTENSIONS[word],
                                        ways=("copiar", "baixar"))
                    self.assertEqual(
                        {key: self.page.states([key])[key]["value" if key in (
                            "nome", "fim-de-linha") else "checked"] for key in (
                            "base-dec", "nome", "fim-de-linha", "somente-imagem")},
                        {"base-dec": options.get("decimal", False), "nome": options.get("name", ""),
                         "fim-de-linha": "lf" if options.get("lf") else "crlf",
                         "somente-imagem": options.get("image_only", False)},
                        "the choices as made")
        self.page.set_options()


class PictureSizeTest(PageTest):
    def test_the_size_a_picture_is_told(self):
        corner = ("a conversão lê só o canto superior esquerdo (o que faltar fica branco). Para "
                  "ajustá-la ao LCD, marque Preparar.")
        cases = [  # label, width, height, what #mensagem says after the file's name
            ("do tamanho da imagem", 84, 49, "imagem de 84 × 49 pixels convertida."),
            ("uma coluna a mais, como a ajuda pede", 85, 49, "imagem de 85 × 49 pixels convertida."),
            ("duas colunas a mais", 86, 49, "a imagem tem 86 × 49 pixels, não 84 × 49; " + corner),
            ("do tamanho do LCD", 84, 48, "a imagem tem 84 × 48 pixels, não 84 × 49; " + corner),
        ]
        self.page.set_options()
        for label, width, height, words in cases:
            with self.subTest(case=label):
                path = self.fx.write("tamanho_%dx%d.bmp" % (width, height),
                                     fixtures.bmp_1bit(width, height, fixtures.busy_dark))
                self.page.load_picture(path)
                self.assertEqual(self.page.message(), "%s: %s" % (os.path.basename(path), words),
                                 "#mensagem after loading it")
                self.check_code(self.cli.run([path]), ways=("copiar",))


class PngTest(PageTest):
    """PNG goes through our own decoder in the page too, so that every PngSuite file gives the
    command line's code, prepared bitmap or reason (a browser rounds 16-bit samples another
    way)."""

    def cases(self):
        cases = [("16 bits entre truncar e arredondar (gerado)", self.fx.sixteen_bit_png)]
        if not os.path.isdir(PNGSUITE):
            return cases + [("PngSuite", None)]
        return cases + [(name, os.path.join(PNGSUITE, name))
                        for name in sorted(os.listdir(PNGSUITE)) if name.endswith(".png")]

    def require(self, path):
        if path is None:
            self.skipTest("PngSuite is not at %s: Debian's golang-1.19-src carries it (make "
                          "web-test-deps), or --pngsuite PATH" % PNGSUITE)

    def test_every_file_converts_as_the_command_line(self):
        self.page.set_options()
        for label, path in self.cases():
            with self.subTest(case=label):
                self.require(path)
                if self.cli.fails([path]):
                    self.check_load_failure(path)
                    continue
                self.page.load_picture(path)
                self.check_code(self.cli.run([path]), ways=("copiar",))

    def test_every_file_prepares_as_the_command_line(self):
        try:
            self.page.set_checked("preparar", True)
            for number, (label, path) in enumerate(self.cases()):
                with self.subTest(case=label):
                    self.require(path)
                    flags = ["--prepare", "-o", self.fx.path("png_%d.bmp" % number), path]
                    if self.cli.fails(flags):
                        self.check_load_failure(path, self.cli.failure(flags, path)[1])
                        continue
                    self.page.load_picture(path)
                    name, got = self.page.download("baixar-preparada")
                    self.assertSameBytes(self.cli.output_file(["--prepare", path]), got,
                                         "the bitmap #baixar-preparada saved (%s)" % name)
                    self.assertEqual(name, stem(path) + "_84x49.bmp",
                                     "name of the file #baixar-preparada saved")
        finally:
            self.page.set_checked("preparar", False)


class LoadFailureTest(PageTest):
    def test_broken_files_give_the_command_line_reason(self):
        bad = []
        # Without the suite, only the generated files are tried.
        if os.path.isdir(BMPSUITE):
            bad += [os.path.join(BMPSUITE, "b", name + ".bmp") for name in (
                "badbitcount", "badheadersize", "badpalettesize", "badplanes", "badrle",
                "badrle4", "badrle4bis", "badrleter", "badwidth", "pal8badindex", "reallybig",
                "rgb16-880", "rletopdown", "shortfile")]
            bad += [os.path.join(BMPSUITE, "q", name + ".bmp") for name in (
                "pal1huffmsb", "rgb24jpeg", "rgb24png", "rgb24rle24", "rgba64")]
        bad += [self.fx.cut_header, self.fx.cut_pixels]
        for path in bad:
            with self.subTest(case=os.path.relpath(path, BMPSUITE) if path.startswith(
                    BMPSUITE) else os.path.basename(path)):
                self.check_load_failure(path)

    def test_pictures_too_large_to_decode_are_refused_as_the_command_line_does(self):
        # The browser decodes a picture whole even for its corner, so the page refuses a GIF
        # that the command line's preparation refuses before asking the browser for anything.
        # Our own decoder reads a PNG's corner, as the command line's conversion does.
        prepared = ["--prepare", "-o", self.fx.path("nada.bmp")]
        for path, conversion in ((self.fx.huge_png, []), (self.fx.huge_gif, prepared)):
            for prepare in (False, True):
                with self.subTest(case=os.path.basename(path), preparar=prepare):
                    _, reason = self.cli.failure((prepared if prepare else conversion) + [path],
                                                 path)
                    self.page.set_checked("preparar", prepare)
                    self.check_load_failure(path, reason)
        self.page.set_checked("preparar", False)

    def test_content_of_no_kind_names_what_the_page_reads(self):
        # The command line's hint names its option; the page's names its own button.
        button = self.page.text_of("ler-codigo")
        for label, path, reason in (
                ("texto", self.fx.text, PAGE_UNKNOWN_KIND),
                ("código do Velabrin", self.fx.code_as_picture,
                 PAGE_UNKNOWN_KIND + "; é código do Velabrin: para ler a imagem dele, use " +
                 button)):
            with self.subTest(case=label):
                self.check_load_failure(path, reason)


class DecodeTest(PageTest):
    def paste_code(self, text):
        self.page.write_clipboard_text(text)
        self.page.paste_into("codigo-lido")

    def read_code(self, text, invert=False):
        self.page.set_checked("inverter", invert)
        self.paste_code(text)
        self.page.act("#ler-codigo", lambda: self.page.click("ler-codigo"))

    def check_decoded(self, code_path, invert, extra=()):
        flags = ["--decode"] + (["--invert"] if invert else []) + list(extra)
        expected = self.cli.output_file(flags + [code_path])
        name, data = self.page.download("baixar-bmp")
        self.assertSameBytes(expected, data, "the bitmap #baixar-bmp saved")
        self.assertEqual(name, "imagem.bmp", "name of the file #baixar-bmp saved")

    def write_code(self, name, data):
        return self.fx.write(name, data)

    def test_generated_code_reads_back_as_the_command_line_bitmap(self):
        data = os.path.join(self.cli.root, "tests", "data")
        cases = [  # label, picture, conversion flags, read as inverted
            ("C hex", self.fx.busy, [], False),
            ("C decimal", self.fx.busy, ["--decimal"], False),
            ("asm hex", self.fx.busy, ["--asm"], False),
            ("asm decimal invertido", self.fx.busy, ["--asm", "--decimal", "--invert"], True),
            ("C invertido somente imagem", self.fx.busy, ["--invert", "--image-only"], True),
            ("asm somente imagem", self.fx.start, ["--asm", "--image-only"], False),
            ("asm página segura com nome", self.fx.busy,
             ["--asm", "--page-safe", "--name", "logo"], False),
            ("C com LF", self.fx.start, ["--lf", "--decimal"], False),
            ("C invertido lido sem inverter", self.fx.busy, ["--invert"], False),
        ]
        for number, (label, picture, flags, invert) in enumerate(cases):
            with self.subTest(case=label):
                code = self.write_code("lido_%d.txt" % number, self.cli.run(flags + [picture]))
                with open(code, "rb") as f:
                    self.read_code(f.read().decode(), invert)
                self.check_decoded(code, invert)
        # A code file is read as it is, CR LF and all, not as the box shows it.
        for label, flags in (("C", []), ("asm decimal", ["--asm", "--decimal"])):
            with self.subTest(case="arquivo de código " + label):
                code = self.write_code("arquivo_%s.%s" % (label.replace(" ", "_"),
                                                           "asm" if flags else "h"),
                                       self.cli.run(flags + [self.fx.busy]))
                self.page.load_picture(code, input_id="arquivo-codigo")
                self.page.act("#ler-codigo", lambda: self.page.click("ler-codigo"))
                self.check_decoded(code, False)
        for name in ("decode_hand_edited_c.txt", "decode_hand_edited_asm.txt"):
            with self.subTest(case="arrumado à mão: " + name):
                path = os.path.join(data, name)
                with open(path, "rb") as f:
                    self.read_code(f.read().decode(), False)
                self.check_decoded(path, False)
        self.page.set_checked("inverter", False)

    def test_broken_code_gives_the_line_and_reason(self):
        c_code = self.cli.run([self.fx.busy]).decode()
        asm_code = self.cli.run(["--asm", self.fx.busy]).decode()
        cases = [
            ("só comentários", "/* nada aqui */\n// nem aqui\n"),
            ("valor que não é número", re.sub(r"(?<=,)0x[0-9A-F]+", "zz", c_code, count=1)),
            ("valor grande demais em asm", asm_code.replace("RETLW   0x", "RETLW   0x1", 40)),
            ("código cortado", c_code[:len(c_code) // 2]),
            ("lista de compras", "Lista de compras:\nleite\npão\n"),
        ]
        self.page.set_checked("inverter", False)
        for number, (label, text) in enumerate(cases):
            with self.subTest(case=label):
                path = self.write_code("quebrado_%d.txt" % number, text.encode())
                line, reason = self.cli.failure(
                    ["--decode", "-o", os.path.join(self.fx.folder, "nada.bmp"), path], path)
                self.assertIsNotNone(line, "velabrin-convert gave no line for " + label)
                self.read_code(text)
                self.check_line_shown(text, line, reason)
        with self.subTest(case="arquivo cortado, com CR LF"):
            # The file's own text is read, CR LF and all, while the box shows LF.
            text = c_code[:len(c_code) // 2]
            path = self.write_code("quebrado.h", text.encode())
            line, reason = self.cli.failure(
                ["--decode", "-o", os.path.join(self.fx.folder, "nada.bmp"), path], path)
            self.page.load_picture(path, input_id="arquivo-codigo")
            self.check_line_shown(text, line, reason)
        with self.subTest(case="arquivo que não é texto"):
            # The reader says what is wrong; the hint is each front end's, in its own words.
            path = self.write_code("binario.h", b"char const grafico1[84]={0x0,\0};\n")
            line, reason = self.cli.failure(
                ["--decode", "-o", os.path.join(self.fx.folder, "nada.bmp"), path], path)
            self.page.load_picture(path, input_id="arquivo-codigo")
            self.assertEqual(self.page.reason(),
                             "linha %d: %s" % (line, reason.replace("--decode", '"Ler código"')))

    def test_a_binary_file_reads_back_as_raw_bytes(self):
        for number, (label, flags, invert) in enumerate((
                ("bytes", [], False), ("bytes invertidos, lidos invertidos", ["--invert"], True))):
            with self.subTest(case=label):
                path = self.write_code("binario_%d.bin" % number, self.cli.run(
                    ["--format", "raw"] + flags + [self.fx.busy]))
                self.page.set_checked("inverter", invert)
                self.page.load_picture(path, input_id="arquivo-codigo")
                self.check_decoded(path, invert, ["--format", "raw"])
        self.page.set_checked("inverter", False)
        for label, size in (("um byte a menos", 503), ("um byte a mais", 505)):
            with self.subTest(case=label):
                path = self.write_code("tamanho_%d.bin" % size, bytes(size))
                _, reason = self.cli.failure(
                    ["--decode", "--format", "raw", "-o", self.fx.path("nada.bmp"), path], path)
                self.page.load_picture(path, input_id="arquivo-codigo")
                self.assertEqual(self.page.message(), os.path.basename(path) + ": " + reason,
                                 "#mensagem")

    def check_line_shown(self, text, line, reason):
        """The reason names the line, and the line is selected and in view in the box."""
        self.assertEqual(self.page.reason(), "linha %d: %s" % (line, reason),
                         "#motivo (#mensagem: %r)" % self.page.message())
        selected, shown, focused = self.page.selection("codigo-lido")
        self.assertEqual(selected, text.split("\n")[line - 1].rstrip("\r"),
                         "the text selected in #codigo-lido")
        self.assertTrue(shown, "line %d is scrolled into #codigo-lido's view" % line)
        self.assertTrue(focused, "#codigo-lido has the focus, to mend the line")

    def test_a_code_file_too_large_gives_the_reader_reason(self):
        path = self.write_code("grande.h", b"/* nada */\n" * (1024 * 1024 // 11 + 1))
        # The reader's own reason, as the command line gives it for a text it reads whole.
        _, reason = self.cli.failure(["--decode", "-o", self.fx.path("nada.bmp"), "-"],
                                     "entrada padrão", stdin=path)
        self.page.load_picture(path, input_id="arquivo-codigo")
        self.assertEqual(self.page.message(), "grande.h: " + reason, "#mensagem")

    def test_several_pictures_offer_each_name(self):
        for label, flags in (("C", []), ("asm", ["--asm"])):
            with self.subTest(case=label):
                code = self.write_code("duas_%s.txt" % label,
                                       self.cli.run(flags + [self.fx.start, self.fx.busy]))
                with open(code, "rb") as f:
                    self.read_code(f.read().decode())
                chooser = self.page.el("nome-lido")
                self.assertTrue(chooser.is_displayed(), "#nome-lido is shown")
                offered = [option.text.strip() for option in Select(chooser).options
                           if option.get_attribute("value")]
                self.assertEqual(offered, ["inicio", "ruido"], "#nome-lido's names")
                for name in ("ruido", "inicio"):
                    with self.subTest(name=name):
                        self.page.choose_option("nome-lido", name)
                        self.page.act("#ler-codigo", lambda: self.page.click("ler-codigo"))
                        self.check_decoded(code, False, ["--name", name])

    def test_decoded_picture_becomes_the_current_one(self):
        code = self.write_code("usar.txt", self.cli.run(["--decimal", self.fx.busy]))
        decoded = os.path.join(self.fx.folder, "usar.bmp")
        with open(decoded, "wb") as out:
            out.write(self.cli.output_file(["--decode", code]))
        self.page.load_picture(self.fx.start)
        with open(code, "rb") as f:
            self.read_code(f.read().decode())
        self.page.act("#usar-imagem", lambda: self.page.click("usar-imagem"))
        self.page.set_options(asm=True)
        self.page.convert()
        self.check_code(self.cli.run(["--asm", decoded]), ways=("copiar",))
        self.page.set_options()


class PrepareTest(PageTest):
    def choose(self, element_id):
        if not self.page.el(element_id).is_selected():
            self.page.act("#" + element_id, lambda: self.page.click(element_id), settle=True)

    def test_prepared_picture_and_its_code(self):
        data = os.path.join(self.cli.root, "tests", "data")
        pictures = [("BMP 127 × 64", os.path.join(BMPSUITE, "g", "pal8.bmp"))
                    if os.path.isdir(BMPSUITE) else ("BMP 120 × 70 (gerado)", self.fx.large_bmp),
                    ("PNG 160 × 90", os.path.join(data, "prepare_gradient.png")),
                    ("JPEG 320 × 240", os.path.join(data, "prepare_photo.jpg")),
                    ("JPEG com orientação EXIF 6", self.fx.rotated_jpeg),
                    ("JPEG com orientação EXIF 3 (Motorola)", self.fx.upside_down_jpeg),
                    ("JPEG com orientação EXIF 7 (LONG)", self.fx.transversed_jpeg),
                    ("PNG com eXIf, que não se vira", self.fx.rotated_png),
                    ("PNG semitransparente 120 × 70", self.fx.prepare_alpha_png)]
        # From fit with diffusion, each step changes one choice, as a person tries them.
        steps = [("ajustar, difusão", "ajustar", "difusao", None, []),
                 ("preencher, difusão", "preencher", "difusao", None, ["--fill"]),
                 ("preencher, limiar 128", "preencher", "limiar-fixo", None,
                  ["--fill", "--threshold", "128"]),
                 ("ajustar, limiar 60", "ajustar", "limiar-fixo", 60, ["--threshold", "60"])]
        try:
            self.page.open()
            self.page.set_checked("preparar", True)
            for number, (picture_label, path) in enumerate(pictures):
                self.choose("ajustar")
                self.choose("difusao")
                with self.subTest(case=picture_label + ": carregar"):
                    self.page.load_picture(path)
                for step, (label, fit, dither, threshold, flags) in enumerate(steps):
                    with self.subTest(case="%s: %s" % (picture_label, label)):
                        self.choose(fit)
                        self.choose(dither)
                        if threshold is not None:
                            self.page.act("#limiar = %d" % threshold,
                                          lambda: self.page.set_range("limiar", threshold),
                                          settle=True)
                        expected = self.cli.output_file(["--prepare"] + flags + [path])
                        prepared = self.fx.write("preparada_%d_%d.bmp" % (number, step), expected)
                        with self.subTest(via="#baixar-preparada"):
                            name, got = self.page.download("baixar-preparada")
                            self.assertSameBytes(expected, got,
                                                 "the bitmap #baixar-preparada saved (%s)" % name)
                        with self.subTest(via="código da preparada"):
                            self.page.set_options()
                            self.page.convert()
                            self.assertSameText(self.cli.run([prepared]), self.page.copy(),
                                                "the code of the prepared picture")
                self.page.act("#limiar = 128", lambda: self.page.set_range("limiar", 128),
                              settle=True)
        finally:
            self.page.open()


# The displays the page is tried on: label, the page's choice (Page.choose_display's arguments),
# velabrin-convert's options for it, and the fixture of the picture's size.
DISPLAYS = [
    ("OLED SSD1306 128 × 64", {"word": "ssd1306-128x64"}, ["--display", "ssd1306-128x64"],
     "oled"),
    ("OLED SSD1306 girado 180°", {"word": "ssd1306-128x64", "rotation": 180},
     ["--display", "ssd1306-128x64", "--rotate", "180"], "oled"),
    ("OLED 128 × 32 espelhado nos dois sentidos",
     {"word": "ssd1306-128x32", "flip_horizontal": True, "flip_vertical": True},
     ["--display", "ssd1306-128x32", "--flip", "horizontal", "--flip", "vertical"], "oled"),
    ("PCD8544 pixel a pixel girado 90°", {"word": "pcd8544", "rotation": 90},
     ["--display", "pcd8544", "--rotate", "90"], "quarter"),
    ("LCD girado 180°, sem a linha 8", {"rotation": 180}, ["--rotate", "180"], "busy"),
    ("ST7920 em linhas de palavras de 16 bits", {"word": "st7920-128x64"},
     ["--display", "st7920-128x64"], "oled"),
    ("e-paper 122 × 250 com uma imagem menor", {"word": "epaper-122x250"},
     ["--display", "epaper-122x250"], "oled"),
    ("100 × 50 em linhas, bit 0 à esquerda", {"size": (100, 50), "run": 3},
     ["--size", "100x50", "--bytes", "horizontal", "--bit-order", "lsb"], "sized"),
]


class DisplayTest(PageTest):
    """Every display, mounted any way, converted, drawn, refused and read back as the command
    line does it."""

    def tearDown(self):
        self.page.choose_display()
        self.page.set_options()
        super().tearDown()

    def test_each_display_writes_what_the_command_line_writes(self):
        for label, choice, flags, picture in DISPLAYS:
            path = getattr(self.fx, picture)
            # Every form for the first display, the tables and an array for the others.
            forms = list(FORM_EXTENSIONS) if label == DISPLAYS[0][0] else ["c", "stdint"]
            self.page.choose_display(**choice)
            self.page.load_picture(path)
            for form in forms:
                with self.subTest(case=label, form=form):
                    self.page.set_options(form=form)
                    self.page.convert()
                    expected = self.cli.run(flags + ["--format", form, path])
                    if form == "raw":
                        name, data = self.page.download("baixar")
                        self.assertSameBytes(expected, data, "the file #baixar saved (%s)" % name)
                    else:
                        self.check_code(expected, ways=("copiar",))
        with self.subTest(case="o nome do arquivo baixado diz o display"):
            self.page.choose_display(word="ssd1306-128x64")
            self.page.load_picture(self.fx.oled)
            self.page.set_options(form="stdint")
            self.page.convert()
            name, _ = self.page.download("baixar")
            self.assertEqual(name, "ruido_128x64_ssd1306-128x64.h", "name of the file #baixar saved")

    def test_the_glass_is_drawn_at_the_displays_size_as_the_preview_shows_it(self):
        # --preview prints the glass as its controller draws it, '#' for a pixel on; the page's
        # view must light the same pixels, in one colour for on and another for off, and show
        # the LCD's skipped row 8 as a transparent gap.
        for label, choice, flags, picture in DISPLAYS:
            path = getattr(self.fx, picture)
            with self.subTest(case=label):
                self.page.choose_display(**choice)
                self.page.load_picture(path)
                preview = self.cli.run(flags + ["--preview", path]).decode().splitlines()
                width, height, pixels = self.page.view_pixels("lcd")
                gap = "size" not in choice and "word" not in choice  # the LCD's own layout
                self.assertEqual((width, height), (len(preview[0]), len(preview) + (1 if gap else 0)),
                                 "#lcd's size")
                seen = {}
                for y in range(height):
                    if gap and y == 8:
                        self.assertEqual({pixels[y * width + x][3] for x in range(width)}, {0},
                                         "#lcd's row 8 is transparent")
                        continue
                    row = preview[y - 1 if gap and y > 8 else y]
                    for x in range(width):
                        seen.setdefault(row[x], set()).add(tuple(pixels[y * width + x]))
                self.assertEqual(set(seen), {"#", "."}, "--preview's pixels")
                self.assertEqual([len(colours) for colours in seen.values()], [1] * len(seen),
                                 "#lcd shows each of --preview's pixels in one colour: %r" % seen)
                self.assertNotEqual(seen["#"], seen["."], "#lcd's on and off pixels differ")

    def test_a_refused_combination_disables_its_control_with_the_reason(self):
        turn = "90° e 270°: a imagem de 85 × 49 do LCD não gira de lado: escolha o LCD com imagem " \
               "pixel a pixel."
        long_tables = "Assembler PIC (RETLW): as tabelas deste display passam de 256 valores, o " \
                      "que o W alcança."
        no_framebuf = "MicroPython (framebuf): o framebuf não tem o formato deste display."
        cases = [  # label, display, code options, {disabled control: None}, #rotacao-motivo,
                   # #formato-motivo
            ("LCD: não gira de lado", {}, {}, {"rotacao-90", "rotacao-270"}, turn, ""),
            ("PCD8544 pixel a pixel gira", {"word": "pcd8544"}, {}, set(), "", ""),
            ("e-paper 400 × 300: tabelas longas demais em Assembler",
             {"word": "epaper-400x300"}, {}, {"formato:asm"}, "", long_tables),
            ("e-paper 400 × 300: só os valores cabem", {"word": "epaper-400x300"},
             {"image_only": True}, set(), "", ""),
            ("bit 7 em cima: sem framebuf", {"size": (64, 32), "run": 1}, {}, {"formato:micropython"},
             "", no_framebuf),
        ]
        ids = ["rotacao-0", "rotacao-90", "rotacao-180", "rotacao-270"]
        for label, display, options, disabled, turn_reason, form_reason in cases:
            with self.subTest(case=label):
                self.page.choose_display(**display)
                self.page.set_options(**options)
                self.page.settle()
                for element_id in ids:
                    self.assertEqual(self.page.el(element_id).is_enabled(),
                                     element_id not in disabled, "#%s enabled" % element_id)
                offered = {option.get_attribute("value"): option.is_enabled()
                           for option in Select(self.page.el("formato")).options}
                self.assertEqual({"formato:" + word for word, on in offered.items() if not on},
                                 {control for control in disabled if control.startswith("formato:")},
                                 "#formato's forms refused")
                self.assertEqual(self.page.text_of("rotacao-motivo"), turn_reason, "#rotacao-motivo")
                self.assertEqual(self.page.text_of("formato-motivo"), form_reason, "#formato-motivo")
        with self.subTest(case="um lado grande demais"):
            self.page.load_picture(self.fx.busy)
            self.page.convert()
            self.page.choose_display(size=(801, 10))
            self.assertEqual(self.page.text_of("tamanho-problema"),
                             "cada lado vai de 1 a 800 pixels", "#tamanho-problema")
            for button in ("copiar", "baixar"):
                self.assertFalse(self.page.el(button).is_enabled(),
                                 "#%s enabled while the display cannot be" % button)

    def test_code_for_a_display_reads_back_and_chooses_it(self):
        # The comment of code for another display than the LCD names it: pasted on the LCD's
        # page, it is read for that display, which the page goes over to.
        code = self.fx.write("oled.h", self.cli.run(
            ["--display", "ssd1306-128x64", "--format", "stdint", self.fx.oled]))
        with open(code, "rb") as f:
            self.page.set_checked("inverter", False)
            self.page.write_clipboard_text(f.read().decode())
        self.page.paste_into("codigo-lido")
        self.page.act("#ler-codigo", lambda: self.page.click("ler-codigo"), settle=True)
        self.assertEqual(self.page.el("display").get_property("value"), "ssd1306-128x64",
                         "#display after reading (#motivo: %r)" % self.page.reason())
        expected = self.cli.output_file(["--decode", "--display", "ssd1306-128x64", code])
        name, data = self.page.download("baixar-bmp")
        self.assertSameBytes(expected, data, "the bitmap #baixar-bmp saved")

    def test_raw_bytes_of_a_turned_display_read_back_upright(self):
        flags = ["--display", "ssd1306-128x64", "--rotate", "180"]
        path = self.fx.write("oled_girado.bin", self.cli.run(
            flags + ["--format", "raw", self.fx.oled]))
        self.page.choose_display(word="ssd1306-128x64", rotation=180)
        self.page.set_checked("inverter", False)
        self.page.load_picture(path, input_id="arquivo-codigo")
        with self.subTest(case="a imagem lida"):
            name, data = self.page.download("baixar-bmp")
            self.assertSameBytes(self.cli.output_file(flags + ["--decode", "--format", "raw", path]),
                                 data, "the bitmap #baixar-bmp saved")
        with self.subTest(case="convertida de novo, os mesmos bytes"):
            self.page.act("#usar-imagem", lambda: self.page.click("usar-imagem"))
            self.page.set_options(form="raw")
            self.page.convert()
            with open(path, "rb") as f:
                self.assertSameBytes(f.read(), self.page.download("baixar")[1],
                                     "the bytes of the picture read back")
        for label, size in (("um byte a menos", 1023), ("um byte a mais", 1025)):
            with self.subTest(case=label):
                wrong = self.fx.write("oled_%d.bin" % size, bytes(size))
                _, reason = self.cli.failure(
                    flags + ["--decode", "--format", "raw", "-o", self.fx.path("nada.bmp"), wrong],
                    wrong)
                self.page.load_picture(wrong, input_id="arquivo-codigo")
                self.assertEqual(self.page.message(), os.path.basename(wrong) + ": " + reason,
                                 "#mensagem")

    def test_a_picture_prepared_for_a_display_with_each_dithering(self):
        photo = os.path.join(self.cli.root, "tests", "data", "prepare_photo.jpg")
        oled = ({"word": "ssd1306-128x64"}, ["--display", "ssd1306-128x64"])
        steps = [  # label, (the page's display, its options), framing, tones, --prepare's options,
                   # the prepared bitmap's name
            ("OLED, ajustar, Floyd–Steinberg", oled, "ajustar", "difusao", [],
             "prepare_photo_128x64.bmp"),
            ("OLED, preencher, Bayer", oled, "preencher", "bayer", ["--fill", "--dither", "bayer"],
             "prepare_photo_128x64.bmp"),
            ("OLED, ajustar, Atkinson", oled, "ajustar", "atkinson", ["--dither", "atkinson"],
             "prepare_photo_128x64.bmp"),
            ("LCD, Bayer", ({}, []), "ajustar", "bayer", ["--dither", "bayer"],
             "prepare_photo_84x49.bmp"),
            ("PCD8544 girado 270°, Atkinson",
             ({"word": "pcd8544", "rotation": 270}, ["--display", "pcd8544", "--rotate", "270"]),
             "ajustar", "atkinson", ["--dither", "atkinson"], "prepare_photo_48x84.bmp"),
        ]

        def choose(element_id):
            if not self.page.el(element_id).is_selected():
                self.page.act("#" + element_id, lambda: self.page.click(element_id), settle=True)

        try:
            self.page.set_checked("preparar", True)
            for number, (label, (choice, display), framing, tones, prepare, file_name) in \
                    enumerate(steps):
                with self.subTest(case=label):
                    self.page.choose_display(**choice)
                    choose(framing)
                    choose(tones)
                    self.page.load_picture(photo)
                    expected = self.cli.output_file(["--prepare"] + display + prepare + [photo])
                    name, got = self.page.download("baixar-preparada")
                    self.assertSameBytes(expected, got,
                                         "the bitmap #baixar-preparada saved (%s)" % name)
                    self.assertEqual(name, file_name, "name of the file #baixar-preparada saved")
                    prepared = self.fx.write("preparada_display_%d.bmp" % number, expected)
                    self.page.set_options()
                    self.page.convert()
                    self.assertSameText(self.cli.run(display + [prepared]),
                                        self.page.copy(), "the code of the prepared picture")
        finally:
            self.page.set_checked("preparar", False)
            choose("ajustar")
            choose("difusao")


class LayoutTest(PageTest):
    def test_screenshots_light_dark_wide_narrow(self):
        os.makedirs(ARGUMENTS.screenshots, exist_ok=True)
        self.page.load_picture(self.fx.busy)
        self.page.set_options()
        self.page.convert()
        try:
            for scheme, width, height, mobile, size in (
                    ("light", 1280, 900, False, "wide"), ("dark", 1280, 900, False, "wide"),
                    ("light", 390, 844, True, "narrow"), ("dark", 390, 844, True, "narrow")):
                with self.subTest(case="%s_%s" % (scheme, size)):
                    path = os.path.join(ARGUMENTS.screenshots, "%s_%s.png" % (scheme, size))
                    seen = self.page.screenshot(path, width, height, scheme == "dark", mobile)
                    print("\n%s: background %s, text %s, %d px wide in a %d px window" % (
                        os.path.basename(path), seen["background"], seen["color"],
                        seen["scrollWidth"], seen["innerWidth"]), file=sys.stderr)
                    if size == "narrow":
                        self.assertLessEqual(seen["scrollWidth"], seen["innerWidth"],
                                             "the narrow page scrolls sideways")
        finally:
            self.page.reset_emulation()

    def test_answers_show_where_the_user_is_on_a_phone(self):
        page = self.page
        page.load_picture(self.fx.busy)
        page.set_options()
        page.convert()
        expected = self.cli.run([self.fx.busy])
        _, refused = self.cli.failure([self.fx.cut_header], self.fx.cut_header)

        def scroll_to(element_id):
            page.js("document.getElementById(arguments[0]).scrollIntoView({block: 'center'});",
                    element_id)

        def paste_nothing():
            # Text on the clipboard and the focus on no field: no picture to paste.
            page.write_clipboard_text("só texto")
            scroll_to("ler-codigo")
            page.js("document.activeElement && document.activeElement.blur();")
            page.act("Ctrl+V", lambda: page.press(Keys.CONTROL, "v"))

        cases = [  # label, what the user does, the answer's start, how it is announced
            ("Copiar código", lambda: page.copy(),
             "Código copiado (%d linhas" % expected.count(b"\n"), "polite"),
            ("Baixar", lambda: page.download("baixar"),
             "ruido.h baixado (%s bytes)" % "{:,}".format(len(expected)).replace(",", "."),
             "polite"),
            ("arquivo recusado", lambda: (scroll_to("abrir-imagem"),
                                          page.load_picture(self.fx.cut_header)),
             "cortado_no_cabecalho.bmp: " + refused, "assertive"),
            ("colar sem imagem", paste_nothing,
             "Não há imagem na área de transferência para colar.", "assertive"),
        ]
        try:
            page.emulate_window(390, 844, mobile=True)
            for label, action, start, live in cases:
                with self.subTest(case=label):
                    action()
                    seen = page.answer_seen()
                    self.assertTrue(seen["text"].startswith(start),
                                    "#mensagem is %r, not the answer" % seen["text"])
                    self.assertTrue(0 <= seen["top"] and seen["bottom"] <= seen["height"] and
                                    0 <= seen["left"] and seen["right"] <= seen["width"],
                                    "#mensagem is out of the %dx%d window: %r" % (
                                        seen["width"], seen["height"], seen))
                    self.assertEqual(seen["live"], live, "how #mensagem is announced")
        finally:
            page.reset_emulation()

    def test_the_code_is_at_hand_on_a_phone_and_fills_its_column_when_wide(self):
        page = self.page
        page.open()
        try:
            page.emulate_window(390, 844, mobile=True)
            top = page.js("return document.getElementById('codigo').getBoundingClientRect().top"
                          " + scrollY;")
            self.assertLess(top, 844, "#codigo starts below the first screen on a phone")
            page.emulate_window(1280, 900, mobile=False)
            code, options = page.js("""
                const bottom = selector => document.querySelector(selector)
                    .getBoundingClientRect().bottom;
                return [bottom('.bloco-codigo'), bottom('.bloco-opcoes')];""")
            self.assertAlmostEqual(code, options, delta=1,
                                   msg="the code's column ends with the options beside it")
        finally:
            page.reset_emulation()

    def tab_to(self, wanted, limit=80):
        """Presses Tab until the focus is on an element wanted() accepts; the elements seen."""
        seen = []
        for _ in range(limit):
            self.page.press(Keys.TAB)
            active = self.page.active_element()
            seen.append(active and (active["id"] or active["tag"]))
            if active and wanted(active):
                return seen
        self.fail("Tab never reached it; focus went through %s" % seen)

    def test_keyboard_reaches_and_changes_the_options(self):
        self.page.open()
        page = self.page
        page.js("document.activeElement && document.activeElement.blur();")
        with self.subTest(case="Tab chega ao botão do arquivo"):
            # Whatever stands for the hidden input, pressing it must open #arquivo's chooser.
            page.watch_file_chooser("arquivo")
            seen = []
            for _ in range(40):
                page.press(Keys.TAB)
                active = page.active_element()
                seen.append(active and (active["id"] or active["tag"]))
                if active and active["id"] == "arquivo":
                    break
                if active and (active["tag"] in ("button", "label") or active["role"] == "button"):
                    page.press(Keys.ENTER)
                    if page.file_chooser_opened():
                        break
            else:
                self.fail("no element reached by Tab opens #arquivo; focus went through %s" % seen)
        for label, ids in (("formato", ("formato",)),
                           ("base", ("base-hex", "base-dec")), ("inverter", ("inverter",)),
                           ("somente imagem", ("somente-imagem",)), ("converter", ("converter",))):
            with self.subTest(case="Tab chega a " + label):
                page.js("document.activeElement && document.activeElement.blur();")
                self.tab_to(lambda e: e["id"] in ids)
        with self.subTest(case="Espaço marca inverter"):
            page.js("document.activeElement && document.activeElement.blur();")
            self.tab_to(lambda e: e["id"] == "inverter")
            before = page.el("inverter").is_selected()
            page.press(Keys.SPACE)
            self.assertNotEqual(page.el("inverter").is_selected(), before, "#inverter toggled")
            page.press(Keys.SPACE)
        with self.subTest(case="seta troca o formato"):
            page.js("document.activeElement && document.activeElement.blur();")
            self.tab_to(lambda e: e["id"] == "formato")
            page.press(Keys.ARROW_DOWN)
            self.assertEqual(page.el("formato").get_property("value"), "asm",
                             "ArrowDown on #formato, from the C tables, chooses the assembler")
        with self.subTest(case="Enter no converter"):
            page.js("document.activeElement && document.activeElement.blur();")
            self.tab_to(lambda e: e["id"] == "converter")
            page.act("Enter on #converter", lambda: page.press(Keys.ENTER))
            self.assertSameText(self.cli.run(["--asm"]), page.copy(),
                                "the code after Enter on #converter")
        page.set_options()


# The LCD's colour for a pixel on, as the page draws the glass.
LCD_ON = [31, 40, 28, 255]

# label, text tool's choices (text, size, at, alignment radio, wrap), velabrin-convert's options
TEXTS = [
    ("à esquerda, no canto", ("A A", "1", (0, 0), "alinhar-esquerda", False), ["--text", "A A"]),
    ("centralizado, a partir de 0,8", ("A A", "1", (0, 8), "alinhar-centro", False),
     ["--text", "A A", "--align", "center", "--at", "0,8"]),
    ("duas linhas à direita, 2×", ("A\nA A", "2", (0, 0), "alinhar-direita", False),
     ["--text", "A\\nA A", "--align", "right", "--size", "16"]),
    ("quebrado nos espaços, a partir de 40,20", ("A A A A A A A", "1", (40, 20),
                                                  "alinhar-esquerda", True),
     ["--text", "A A A A A A A", "--wrap", "--at", "40,20"]),
]


class TextTest(PageTest):
    """The text tool draws over the picture as velabrin-convert --text does, refuses what it
    refuses, and writes the font's tables as --font does."""

    def tearDown(self):
        self.set_text()
        self.choose_font("pequena")
        self.page.set_options()
        super().tearDown()

    def choose_font(self, value):
        chooser = Select(self.page.el("fonte"))
        if chooser.first_selected_option.get_attribute("value") != value:
            chooser.select_by_value(value)
        self.page.settle()

    def open_font(self, path):
        self.page.load_picture(path, input_id="arquivo-fonte")

    def set_text(self, text="", size="1", at=(0, 0), alignment="alinhar-esquerda", wrap=False):
        page = self.page
        chooser = Select(page.el("tamanho-fonte"))
        if chooser.first_selected_option.get_attribute("value") != size:
            chooser.select_by_value(size)
        page.type_into("texto-x", str(at[0]))
        page.type_into("texto-y", str(at[1]))
        if not page.el(alignment).is_selected():
            page.click(alignment)
        page.set_checked("quebrar", wrap)
        page.type_into("texto", text)
        page.settle()

    def glass_rows(self):
        """#lcd as --preview draws the glass, the LCD's skipped row left out."""
        width, height, pixels = self.page.view_pixels("lcd")
        return "".join("".join("#" if pixels[y * width + x] == LCD_ON else "."
                               for x in range(width)) + "\n"
                       for y in range(height) if y != 8)

    def cli_reason(self, arguments):
        """The reason of a run that must fail, without the program's name."""
        done = self.cli._call(arguments)
        self.assertEqual(done.returncode, 1, "%s must fail" % arguments)
        return done.stderr.decode().strip().split(": ", 1)[1]

    def test_typed_text_is_drawn_as_the_command_line_draws_it(self):
        self.page.load_picture(self.fx.busy)
        self.page.set_options()
        for label, choices, flags in TEXTS:
            with self.subTest(case=label):
                self.set_text(*choices)
                self.assertSameText(self.cli.run(flags + ["--preview", self.fx.busy]),
                                    self.glass_rows(), "#lcd drawn as rows")
                self.check_code(self.cli.run(flags + ["--format", "c", self.fx.busy]),
                                ways=("codigo",))

    def test_a_missing_character_is_refused_and_nothing_drawn(self):
        # label, the font file opened (None: our pequena), a text it draws, one it cannot
        cases = [("nossa fonte", None, "A", "A€A"), ("fonte BDF", "small_font", "Ai", "Aái")]
        self.page.load_picture(self.fx.busy)
        for label, opened, drawn, refused in cases:
            with self.subTest(case=label):
                arguments = ["--text", refused, "--preview", self.fx.busy]
                if opened:
                    font = getattr(self.fx, opened)
                    self.open_font(font)
                    reason = self.missing_reason(font, ["--font", font] + arguments)
                else:
                    reason = self.cli_reason(arguments)
                self.set_text(drawn)
                before = self.glass_rows()
                self.set_text(refused)
                self.assertEqual(self.page.message(), "Não foi possível converter: %s. O código "
                                 "mostrado é o da conversão anterior." % reason, "#mensagem")
                self.assertEqual(self.page.text_of("texto-problema"), reason, "#texto-problema")
                self.assertEqual(self.glass_rows(), before, "#lcd after the refusal")
                for button in ("copiar", "baixar"):
                    self.assertFalse(self.page.el(button).is_enabled(),
                                     "#%s enabled while the text cannot be drawn" % button)

    def test_the_font_code_is_what_the_command_line_writes(self):
        for form, size, flags in (("c", "1", []), ("asm", "2", ["--size", "16"])):
            with self.subTest(form=form, size=size):
                self.set_text(size=size)
                self.page.set_options(form=form)
                arguments = ["--font", "pequena", "--format", form] + flags
                if self.cli.fails(arguments):
                    self.page.act("#baixar-fonte", lambda: self.page.click("baixar-fonte"))
                    self.assertEqual(self.page.message(), "Não foi possível escrever a fonte: "
                                     "%s." % self.cli_reason(arguments), "#mensagem")
                    continue
                name, data = self.page.download("baixar-fonte")
                self.assertSameText(self.cli.run(arguments), data,
                                    "the file #baixar-fonte saved (%s)" % name)
                self.assertEqual(name, "fonte_pequena%s%s" % (
                    "_2x" if size == "2" else "", ".asm" if form == "asm" else ".h"))

    def misc_fixed(self, name="6x13"):
        if self.fx.misc_fixed[name] is None:
            self.skipTest(self.fx.skipped[name + ".bdf"])
        return self.fx.misc_fixed[name]

    def missing_reason(self, font, arguments):
        """The page's words for the characters velabrin-convert says the font file lacks."""
        reason = self.cli_reason(arguments)
        self.assertIn(": a fonte não tem ", reason, "velabrin-convert's refusal")
        return "a fonte %s não tem %s" % (os.path.basename(font),
                                          reason.split(": a fonte não tem ", 1)[1])

    def test_a_bdf_font_draws_as_the_command_line_reads_it(self):
        # label, font opened, text tool's choices, the font velabrin-convert reads, its options
        cases = [
            ("proporcional, duas linhas a partir de 3,2", "small_font",
             ("Agi\niA", "1", (3, 2), "alinhar-esquerda", False), "small_font",
             ["--text", "Agi\\niA", "--at", "3,2"]),
            # FreeType has no other size of a bitmap font: the file drawn twice as large is.
            ("proporcional 2×, à direita", "small_font",
             ("gi A", "2", (0, 0), "alinhar-direita", False), "small_font_doubled",
             ["--text", "gi A", "--align", "right"]),
            ("misc-fixed, acentos, quebrado nos espaços", None,
             ("Olá, mundo! Ação às 9º", "1", (0, 10), "alinhar-centro", True), None,
             ["--text", "Olá, mundo! Ação às 9º", "--wrap", "--align", "center",
              "--at", "0,10"]),
        ]
        self.page.load_picture(self.fx.busy)
        self.page.set_options()
        for label, opened, choices, read, flags in cases:
            with self.subTest(case=label):
                opened = getattr(self.fx, opened) if opened else self.misc_fixed()
                read = getattr(self.fx, read) if read else opened
                self.open_font(opened)
                self.assertEqual(self.page.el("fonte").get_property("value"), "arquivo",
                                 "#fonte after opening %s" % opened)
                self.set_text(*choices)
                arguments = ["--font", read] + flags
                self.assertSameText(self.cli.run(arguments + ["--preview", self.fx.busy]),
                                    self.glass_rows(), "#lcd drawn as rows")
                self.check_code(self.cli.run(arguments + ["--format", "c", self.fx.busy]),
                                ways=("codigo",))

    def test_the_bdf_font_code_is_what_the_command_line_writes(self):
        # Their names, which the tables' comment gives, hold FreeType's style words in its order.
        for fixed in ("6x13", "6x13O"):
            with self.subTest(case="todos os caracteres de sempre", font=fixed):
                font = self.misc_fixed(fixed)
                self.open_font(font)
                self.set_text()
                name, data = self.page.download("baixar-fonte")
                self.assertSameText(self.cli.run(["--font", font, "--format", "c"]), data,
                                    "the file #baixar-fonte saved (%s)" % name)
                self.assertEqual(name, "fonte_%s.h" % fixed)
        with self.subTest(case="faltam caracteres"):
            self.open_font(self.fx.small_font)
            self.page.act("#baixar-fonte", lambda: self.page.click("baixar-fonte"))
            self.assertEqual(self.page.message(), "Não foi possível escrever a fonte: %s." %
                             self.missing_reason(self.fx.small_font,
                                                 ["--font", self.fx.small_font, "--format", "c"]),
                             "#mensagem")

    def test_a_file_that_is_no_bdf_font_gives_its_reason(self):
        cases = [
            ("texto", self.fx.text, "o arquivo não é uma fonte BDF (não começa com STARTFONT)"),
            ("cortada antes dos glifos", self.fx.cut_font,
             "a fonte BDF está corrompida na linha 14: o arquivo termina antes de ENDFONT"),
            ("maior que 4 MiB", self.fx.huge_font,
             "o arquivo tem mais de 4 MiB, muito para uma fonte de display"),
        ]
        self.set_text("A")
        for label, path, reason in cases:
            with self.subTest(case=label):
                self.open_font(path)
                self.assertEqual(self.page.message(), "%s: %s" % (os.path.basename(path), reason),
                                 "#mensagem")
                self.assertEqual(self.page.el("fonte").get_property("value"), "pequena",
                                 "#fonte after the refusal")

    def test_a_bdf_font_dropped_on_its_controls_is_named_as_plain_text(self):
        page = self.page
        with open(self.fx.small_font, "rb") as f:
            data = f.read()
        # A name the page would take for markup, were it put there as such.
        name = '<img src="x"><b>negrito.bdf'
        page.drop_file(data, name, "application/octet-stream", target_id="fonte")
        self.assertEqual(page.el("fonte").get_property("value"), "arquivo", "#fonte after the drop")
        shown = page.js("const o = document.querySelector('#fonte option[value=arquivo]');"
                        "return [o.textContent, o.children.length];")
        self.assertEqual(shown, [name + " (BDF)", 0], "#fonte's option for the file")
        self.set_text("Ai")
        self.assertTrue(page.message().startswith("Texto sobre a imagem, na fonte %s." % name),
                        "#mensagem: %r" % page.message())
        with self.subTest(case="o botão abre o seletor"):
            page.watch_file_chooser("arquivo-fonte")
            page.click("abrir-fonte")
            self.assertTrue(page.file_chooser_opened(), "#abrir-fonte opened no file chooser")


class NetworkTest(PageTest):
    def test_no_request_leaves_the_page(self):
        own = self.page.url
        requests = [url for url, _ in Session.browser.collect_requests()]
        # The page's own loads prove that the log saw the requests at all.
        self.assertIn(own, [url.split("#")[0] for url in requests], "the performance log")
        strays = sorted({url for url in requests
                         if url.split("#")[0] != own and not url.startswith(("data:", "blob:"))})
        self.assertEqual(strays, [], "requests other than the page itself")


# The animations' cases live in a file of their own, which reads this one's names: run as a
# script, this module is __main__, and that file must find it under its own name. The class is
# made here so that the cases share this module's browser.
sys.modules.setdefault("web_test", sys.modules[__name__])
from animation_test import AnimationCases  # noqa: E402


class AnimationTest(AnimationCases, PageTest):
    pass


ORDER = (CodeTest, FormTest, PictureSizeTest, PngTest, LoadFailureTest, DecodeTest, PrepareTest,
         DisplayTest, TextTest, LayoutTest, AnimationTest, NetworkTest)


def load_tests(loader, standard_tests, pattern):
    # The network check reads what every earlier case made the browser do, so it runs last.
    suite = unittest.TestSuite()
    for case in ORDER:
        suite.addTests(loader.loadTestsFromTestCase(case))
    return suite


def require_bmpsuite(test):
    if not os.path.isdir(BMPSUITE):
        test.skipTest("the public BMP suite is not at %s (--bmpsuite PATH)" % BMPSUITE)



def main():
    global ARGUMENTS, BMPSUITE, PNGSUITE
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--page", required=True, help="build-web/velabrin.html")
    parser.add_argument("--convert", required=True, help="the native velabrin-convert")
    parser.add_argument("--screenshots", required=True, help="folder for the four screenshots")
    parser.add_argument("--keep", action="store_true", help="keep the fixtures and downloads")
    parser.add_argument("--bmpsuite", default=BMPSUITE, help="the public BMP suite's folder")
    parser.add_argument("--pngsuite", default=PNGSUITE, help="PngSuite's folder")
    ARGUMENTS, rest = parser.parse_known_args()
    BMPSUITE = os.path.abspath(ARGUMENTS.bmpsuite)
    PNGSUITE = os.path.abspath(ARGUMENTS.pngsuite)
    program = unittest.main(module=__name__, argv=[sys.argv[0]] + rest, exit=False,
                            verbosity=2)
    result = program.result
    # A subtest's failure fails its test once; a module set-up error is no test but fails too.
    failed = {id(getattr(test, "test_case", test)) for test, _ in result.failures + result.errors}
    failed_tests = {id(getattr(test, "test_case", test)) for test, _ in result.failures +
                    result.errors if isinstance(getattr(test, "test_case", test),
                                                unittest.TestCase)}
    skipped = {id(test) for test, _ in result.skipped if not hasattr(test, "test_case")}
    passed = result.testsRun - len(failed_tests) - len(skipped)
    print("web: %d passed, %d failed, %d skipped" % (passed, len(failed), len(skipped)))
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
