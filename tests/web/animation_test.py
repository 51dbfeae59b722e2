"""The page with an animation: it plays, steps through each frame's glass and writes the
animation's code as velabrin-convert --frames does, byte for byte. web_test.py makes these
cases a test of its own, on its browser, page and command line."""

import os
import re
import shutil
import struct

from web_test import LCD_ON

# --preview's heading before each frame's glass.
HEADING = re.compile(r"quadro (\d+) de (\d+): (\d+) ms")

# label, page options, velabrin-convert's options after --frames
CODES = [
    ("stdint", {"form": "stdint"}, ["--format", "stdint"]),
    ("asm", {"asm": True}, ["--asm"]),
    ("micropython", {"form": "micropython"}, ["--format", "micropython"]),
    ("tabelas em C, decimal, invertidas, LF", {"decimal": True, "invert": True, "lf": True},
     ["--decimal", "--invert", "--lf"]),
    ("arduino com nome", {"form": "arduino", "name": "bola"},
     ["--format", "arduino", "--name", "bola"]),
    ("stdint só as mudanças", {"form": "stdint", "delta": True}, ["--format", "stdint", "--delta"]),
    ("asm só as mudanças", {"asm": True, "delta": True}, ["--asm", "--delta"]),
    ("micropython só as mudanças", {"form": "micropython", "delta": True},
     ["--format", "micropython", "--delta"]),
]


def tiny_frames_gif(width, height, frames):
    """A GIF whose screen is width × height, with `frames` black 1 × 1 frames in its corner."""
    frame = (b"!\xf9\x04\x00\x02\x00\x00\x00" + b"," + struct.pack("<HHHHB", 0, 0, 1, 1, 0) +
             # LZW of one pixel: clear, index 0, end, in 3-bit codes.
             b"\x02\x02\x44\x01\x00")
    return (b"GIF89a" + struct.pack("<HHBBB", width, height, 0x80, 0, 0) +
            b"\x00\x00\x00\xff\xff\xff" + frame * frames + b";")


def preview_frames(text):
    """[(heading's numbers, the frame's glass rows)] of --frames --preview."""
    frames = []
    for line in text.splitlines(keepends=True):
        heading = HEADING.fullmatch(line.rstrip("\n"))
        if heading:
            frames.append((tuple(int(n) for n in heading.groups()), ""))
        elif frames:
            frames[-1] = (frames[-1][0], frames[-1][1] + line)
    return frames


class AnimationCases:
    """Mixed into web_test's PageTest."""

    def setUp(self):
        self.gif = os.path.join(self.cli.root, "tests", "data", "animation", "dez_quadros.gif")
        if not os.path.isfile(self.gif):
            self.skipTest("the shared animation %s is missing" % self.gif)

    def tearDown(self):
        self.set_delta(False)
        self.page.set_options()
        super().tearDown()

    def open_paused(self, path):
        """The animation loaded and stopped at its first frame."""
        self.page.load_picture(path)
        self.assertFalse(self.page.js("return document.getElementById('animacao').hidden;"),
                         "#animacao shown for %s; #mensagem: %r" % (path, self.page.message()))
        if self.page.text_of("tocar") == "Pausar":
            self.page.act("#tocar", lambda: self.page.click("tocar"))
        while not self.page.text_of("quadro").startswith("quadro 1 de"):
            self.page.act("#quadro-seguinte", lambda: self.page.click("quadro-seguinte"))

    def set_delta(self, wanted):
        if self.page.js("return document.getElementById('mudancas-campo').hidden;"):
            self.assertFalse(wanted, "#mudancas is hidden")
            return
        self.page.set_checked("mudancas", wanted)

    def glass_rows(self):
        """#lcd as --preview draws the glass, the LCD's skipped row left out."""
        width, height, pixels = self.page.view_pixels("lcd")
        return "".join("".join("#" if pixels[y * width + x] == LCD_ON else "."
                               for x in range(width)) + "\n"
                       for y in range(height) if y != 8)

    def watch_decoders(self):
        """From now on each ImageDecoder the page makes is counted in velabrinTesteDecodificadores."""
        self.page.js("""
            if (!window.velabrinTesteDecodificadores) {
                const Original = window.ImageDecoder;
                window.velabrinTesteDecodificadores = 0;
                window.ImageDecoder = class extends Original {
                    constructor(init) {
                        super(init);
                        ++window.velabrinTesteDecodificadores;
                    }
                };
            }""")
        return self.page.js("return window.velabrinTesteDecodificadores;")

    def check_each_frames_glass(self, path):
        """From the first frame on, #quadro and #lcd at each step against --frames --preview, and
        back to the first after the last."""
        return self.check_each_frames_glass_with([], path)

    def check_each_frames_glass_with(self, flags, path=None):
        frames = preview_frames(self.cli.run(["--frames", *flags, "--preview",
                                              path or self.gif]).decode())
        self.assertGreater(len(frames), 1, "--preview's frames")
        for (number, count, delay), glass in frames + frames[:1]:
            with self.subTest(frame=number):
                self.assertEqual(self.page.text_of("quadro"),
                                 "quadro %d de %d · %d ms" % (number, count, delay), "#quadro")
                self.assertSameText(glass, self.glass_rows(), "#lcd drawn as rows")
                self.page.act("#quadro-seguinte", lambda: self.page.click("quadro-seguinte"))
        return frames

    def test_stepping_shows_each_frames_glass_and_delay(self):
        self.open_paused(self.gif)
        frames = self.check_each_frames_glass(self.gif)
        self.assertEqual(len(frames), 10, "--preview's frames")
        with self.subTest(case="Anterior do primeiro quadro vai ao último"):
            self.page.act("#quadro-anterior", lambda: self.page.click("quadro-anterior"))
            self.page.act("#quadro-anterior", lambda: self.page.click("quadro-anterior"))
            (number, count, delay), glass = frames[-1]
            self.assertEqual(self.page.text_of("quadro"),
                             "quadro %d de %d · %d ms" % (number, count, delay), "#quadro")
            self.assertSameText(glass, self.glass_rows(), "#lcd drawn as rows")

    def test_playing_moves_through_the_frames_and_a_step_stops_it(self):
        self.open_paused(self.gif)
        self.page.act("#tocar", lambda: self.page.click("tocar"))
        self.assertEqual(self.page.text_of("tocar"), "Pausar", "#tocar while playing")
        seen = {self.page.text_of("quadro")}
        self.page.js("window.velabrinTesteQuadros = new Set();"
                     "window.velabrinTesteObservador = new MutationObserver(() => "
                     "window.velabrinTesteQuadros.add(document.getElementById('quadro')"
                     ".textContent)); window.velabrinTesteObservador.observe("
                     "document.getElementById('quadro'), {childList: true, subtree: true, "
                     "characterData: true});")
        self.page.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const wait = () => window.velabrinTesteQuadros.size >= 3 ? done() : setTimeout(wait, 20);
            wait();""")
        seen |= set(self.page.js("return Array.from(window.velabrinTesteQuadros);"))
        self.assertGreaterEqual(len(seen), 3, "#quadro while playing: %r" % seen)
        self.page.act("#quadro-seguinte", lambda: self.page.click("quadro-seguinte"))
        self.assertEqual(self.page.text_of("tocar"), "Tocar", "#tocar after a step")
        stopped = self.page.text_of("quadro")
        self.page.next_frame()
        self.page.driver.execute_async_script(
            "const done = arguments[arguments.length - 1]; setTimeout(done, 500);")
        self.assertEqual(self.page.text_of("quadro"), stopped, "#quadro half a second after a step")

    def test_the_code_is_the_command_lines_for_every_form(self):
        self.open_paused(self.gif)
        made = self.watch_decoders()
        for label, options, flags in CODES:
            with self.subTest(case=label):
                options = dict(options)
                delta = options.pop("delta", False)
                self.page.set_options(**options)
                self.set_delta(delta)
                self.page.convert()
                self.check_code(self.cli.run(["--frames", *flags, self.gif]), "dez_quadros",
                                options.get("asm", False),
                                ways=("copiar", "baixar") if label == "stdint" else ("copiar",))
        for delta, flags in ((False, []), (True, ["--delta"])):
            with self.subTest(case="raw" + (" só as mudanças" if delta else "")):
                self.page.set_options(form="raw")
                self.set_delta(delta)
                self.page.convert()
                name, data = self.page.download("baixar")
                self.assertEqual(name, "dez_quadros.bin", "name of the file #baixar saved")
                self.assertSameBytes(self.cli.run(["--frames", "--format", "raw", *flags,
                                                   self.gif]), data, "the file #baixar saved")
        self.assertEqual(self.page.js("return window.velabrinTesteDecodificadores;"), made,
                         "ImageDecoders made while the form and options changed")

    def test_forms_without_animations_are_refused_with_the_reason(self):
        self.open_paused(self.gif)
        offered = {option.get_attribute("value"): option.is_enabled()
                   for option in self.page.driver.find_elements("css selector", "#formato option")}
        refused = {word for word, on in offered.items() if not on}
        for word in ("xbm", "gfx"):
            with self.subTest(form=word):
                self.assertTrue(self.cli.fails(["--frames", "--format", word, self.gif]),
                                "velabrin-convert --frames --format %s" % word)
                self.assertIn(word, refused, "#formato's forms refused for an animation")
        self.assertEqual(refused, {"xbm", "gfx"}, "#formato's forms refused for an animation")
        self.page.load_picture(self.fx.busy)
        self.assertTrue(self.page.js("return document.getElementById('animacao').hidden;"),
                        "#animacao hidden for a still picture")
        offered = [option.is_enabled() for option in
                   self.page.driver.find_elements("css selector", "#formato option")]
        self.assertTrue(all(offered), "every form offered again for a still picture")

    def test_the_text_tool_is_drawn_over_every_frame(self):
        self.open_paused(self.gif)
        try:
            self.page.type_into("texto", "Oi")
            self.page.settle()
            self.check_each_frames_glass_with(["--text", "Oi"])
            self.page.set_options(form="stdint")
            self.page.convert()
            self.check_code(self.cli.run(["--frames", "--text", "Oi", "--format", "stdint",
                                          self.gif]), ways=("copiar",))
        finally:
            self.page.type_into("texto", "")
            self.page.settle()

    def test_a_display_applies_to_every_frame_without_decoding_it_again(self):
        self.open_paused(self.gif)
        made = self.watch_decoders()
        cases = [  # label, display choice, velabrin-convert's options
            ("PCD8544 pixel a pixel", {"word": "pcd8544"}, ["--display", "pcd8544"]),
            ("LCD girado 180°", {"rotation": 180}, ["--rotate", "180"]),
        ]
        try:
            for label, choice, flags in cases:
                with self.subTest(case=label):
                    self.page.choose_display(**choice)
                    self.page.set_options(form="stdint")
                    self.page.convert()
                    self.check_code(self.cli.run(["--frames", *flags, "--format", "stdint",
                                                  self.gif]), ways=("copiar",))
                    self.assertEqual(self.page.text_of("quadro"), "quadro 1 de 10 · 200 ms",
                                     "#quadro stays at the frame shown")
        finally:
            self.page.choose_display()
        self.assertEqual(self.page.js("return window.velabrinTesteDecodificadores;"), made,
                         "ImageDecoders made while the display changed")

    def test_prepared_frames_are_each_prepared_alike(self):
        # velabrin-convert prepares an animation into a GIF of its frames, which it then converts.
        cases = [  # label, framing, tones, velabrin-convert's preparation
            ("ajustar, Bayer", "ajustar", "bayer", ["--dither", "bayer"]),
            ("preencher, limiar 128", "preencher", "limiar-fixo", ["--fill", "--threshold", "128"]),
        ]
        try:
            self.page.set_checked("preparar", True)
            for number, (label, fit, tones, flags) in enumerate(cases):
                with self.subTest(case=label):
                    for choice in (fit, tones):
                        if not self.page.el(choice).is_selected():
                            self.page.act("#" + choice, lambda: self.page.click(choice),
                                          settle=True)
                    self.open_paused(self.gif)
                    prepared = os.path.join(self.fx.folder, "quadros_preparados_%d.gif" % number)
                    self.cli.run(["--frames", "--prepare", *flags, "-o", prepared, self.gif])
                    self.page.set_options(form="stdint")
                    self.page.convert()
                    self.check_code(self.cli.run(["--frames", "--format", "stdint", prepared]),
                                    ways=("copiar",))
                    self.check_each_frames_glass(prepared)
        finally:
            self.page.open()

    def test_animations_are_dithered_in_order_until_the_user_picks(self):
        # As velabrin-convert --frames --prepare: error diffusion would make still areas crawl.
        still = os.path.join(self.cli.root, "tests", "data", "sample_picture.bmp")
        try:
            self.page.open()
            self.page.set_checked("preparar", True)
            self.page.load_picture(self.gif)
            self.assertTrue(self.page.el("bayer").is_selected(), "#bayer for an animation")
            self.assertIn("pontilhado ordenado (Bayer) é o de partida", self.page.message())
            prepared = os.path.join(self.fx.folder, "quadros_com_o_pontilhado_de_partida.gif")
            self.cli.run(["--frames", "--prepare", "-o", prepared, self.gif])
            self.page.set_options(form="stdint")
            self.page.convert()
            self.check_code(self.cli.run(["--frames", "--format", "stdint", prepared]),
                            ways=("copiar",))
            self.page.load_picture(still)
            self.assertTrue(self.page.el("difusao").is_selected(), "#difusao for a still picture")
            # Once the user picks, the pick stays.
            self.page.act("#atkinson", lambda: self.page.click("atkinson"), settle=True)
            self.page.act("#difusao", lambda: self.page.click("difusao"), settle=True)
            self.page.load_picture(self.gif)
            self.assertTrue(self.page.el("difusao").is_selected(), "#difusao as the user picked")
            self.assertIn("Animação de 10 quadros", self.page.message())
            self.assertNotIn("pontilhado ordenado", self.page.message())
        finally:
            self.page.open()

    def test_past_the_limits_the_animation_is_refused_before_its_frames(self):
        fx = self.fx
        many = fx.write("muitos_quadros.gif", tiny_frames_gif(1, 1, 3601))
        wide = fx.write("tela_grande.gif", tiny_frames_gif(2001, 2000, 2))
        prepared = os.path.join(fx.folder, "preparada.gif")
        # The browser composes every frame's whole screen, as a preparation does.
        cases = [  # label, file, velabrin-convert's options that meet the same limit
            ("3601 quadros", many, ["--frames"]),
            ("tela de 2001 × 2000", wide, ["--frames", "--prepare", "-o", prepared]),
        ]
        self.open_paused(self.gif)
        for label, path, flags in cases:
            with self.subTest(case=label):
                _, reason = self.cli.failure(flags + [path], path)
                self.page.load_picture(path)
                self.assertEqual(self.page.message(), "%s: %s" % (os.path.basename(path), reason),
                                 "#mensagem")
                # The animation at hand stays.
                self.assertTrue(self.page.text_of("quadro").startswith("quadro 1 de 10"),
                                "#quadro after the refusal")

    def test_frames_that_would_not_fit_the_pages_memory_are_refused(self):
        # Each frame keeps the display's corner of the screen: 200 of 800 × 480 pass 256 MiB.
        path = self.fx.write("quadros_grandes.gif", tiny_frames_gif(800, 480, 200))
        try:
            self.page.choose_display(size=(800, 480))
            self.page.load_picture(path)
            self.assertEqual(self.page.message(),
                             "quadros_grandes.gif: a animação não cabe na memória desta página: "
                             "200 quadros de 800 × 480 pixels passam de 256 MiB", "#mensagem")
        finally:
            self.page.choose_display()

    def test_a_file_name_with_markup_is_plain_text(self):
        name = "<img src=x onerror=alert(1)> & <b>bola.gif"
        path = os.path.join(self.fx.folder, name)
        shutil.copyfile(self.gif, path)
        self.page.load_picture(path)
        self.assertTrue(self.page.message().startswith(name + ": "),
                        "#mensagem: %r" % self.page.message())
        self.assertEqual(self.page.js(
            "return document.querySelectorAll('img, b').length;"), 0,
            "elements made from the file's name")
        self.page.set_options(form="stdint")
        self.page.convert()
        self.assertEqual(self.page.text_of("baixar"),
                         "Baixar <img src=x onerror=alert(1)> & <b>bola.h", "#baixar")

    def test_a_browser_without_frames_converts_the_first_and_says_so_once(self):
        once = " Este navegador não entrega os quadros de uma animação: só o primeiro é convertido."
        try:
            self.page.open()
            self.page.js("delete window.ImageDecoder;")
            for load in (1, 2):
                with self.subTest(load=load):
                    self.page.load_picture(self.gif)
                    self.assertEqual(self.page.message().endswith(once), load == 1, "#mensagem")
                    self.assertTrue(
                        self.page.js("return document.getElementById('animacao').hidden;"),
                        "#animacao hidden")
                    self.page.set_options(form="stdint")
                    self.page.convert()
                    self.check_code(self.cli.run(["--format", "stdint", self.gif]),
                                    ways=("copiar",))
        finally:
            self.page.open()
