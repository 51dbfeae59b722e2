"""Headless Chromium driving velabrin.html only through the ids and markers the page promises."""

import base64
import json
import os
import shutil
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

ACTION_TIMEOUT = 20
READY_TIMEOUT = 60


class PageError(AssertionError):
    """The page did not do what it promises (never a fault of the test's plumbing)."""


def find_chromium():
    for candidate in (os.environ.get("VELABRIN_CHROMIUM"), shutil.which("chromium"),
                      shutil.which("chromium-browser"), "/usr/bin/chromium"):
        if candidate and os.path.exists(candidate):
            return candidate
    return None


def find_chromedriver():
    for candidate in (os.environ.get("VELABRIN_CHROMEDRIVER"), shutil.which("chromedriver"),
                      "/usr/bin/chromedriver"):
        if candidate and os.path.exists(candidate):
            return candidate
    return None


class Browser:
    def __init__(self, chromium, chromedriver, work_folder):
        self.profile = tempfile.mkdtemp(prefix="perfil_", dir=work_folder)
        self.downloads = tempfile.mkdtemp(prefix="baixados_", dir=work_folder)
        options = webdriver.ChromeOptions()
        options.binary_location = chromium
        for argument in ("--headless=new", "--disable-gpu", "--no-first-run",
                         "--disable-background-networking", "--disable-component-update",
                         "--disable-sync", "--disable-quic", "--user-data-dir=" + self.profile,
                         "--window-size=1280,900"):
            options.add_argument(argument)
        # Chromium holds back a page's later downloads until the user allows several, which a
        # headless browser cannot be asked; the tests download from one page many times.
        options.add_experimental_option(
            "prefs", {"profile.default_content_setting_values.automatic_downloads": 1})
        # Chromium's sandbox refuses to start as root; anyone else keeps it.
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
        self.driver = webdriver.Chrome(options=options, service=Service(chromedriver))
        self.driver.set_script_timeout(ACTION_TIMEOUT)
        self.cdp("Browser.setDownloadBehavior",
                 {"behavior": "allow", "downloadPath": self.downloads})
        self.cdp("Browser.grantPermissions",
                 {"permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
        self.requests = []
        # What the browser loaded for itself before the page (its new tab page) is not the
        # page's doing.
        self.driver.get("about:blank")
        self.driver.get_log("performance")

    def cdp(self, command, parameters=None):
        return self.driver.execute_cdp_cmd(command, parameters or {})

    def collect_requests(self):
        """Every request the browser sent since the last call, as (url, document url)."""
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message.get("method") == "Network.requestWillBeSent":
                params = message["params"]
                self.requests.append((params["request"]["url"], params.get("documentURL", "")))
        return self.requests

    def quit(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    def __init__(self, browser, page_path):
        self.browser = browser
        self.driver = browser.driver
        self.url = "file://" + os.path.abspath(page_path)
        self.ready_times = []
        # Set when a control was changed outside act(): the page may still be working on it.
        self.dirty = False

    # Reading the page.

    def js(self, script, *arguments):
        return self.driver.execute_script(script, *arguments)

    def el(self, element_id):
        return self.driver.find_element(By.ID, element_id)

    def versao(self):
        value = self.js("return document.documentElement.dataset.versao;")
        try:
            return int(value)
        except (TypeError, ValueError):
            raise PageError("data-versao is not an integer: %r" % (value,))

    def text_of(self, element_id):
        return self.js("return document.getElementById(arguments[0]).textContent;",
                       element_id).strip()

    def code_value(self):
        return self.el("codigo").get_property("value")

    def message(self):
        return self.text_of("mensagem")

    def reason(self):
        return self.text_of("motivo")

    def answer_seen(self):
        """Where #mensagem is in the window, and how a screen reader hears it change."""
        return self.js("""
            const e = document.getElementById('mensagem');
            const r = e.getBoundingClientRect();
            const region = e.closest('[aria-live], [role="status"], [role="alert"]');
            const roles = {status: 'polite', alert: 'assertive'};
            return {text: e.textContent.trim(), top: r.top, bottom: r.bottom, left: r.left,
                    right: r.right, width: innerWidth, height: innerHeight,
                    live: region ? region.getAttribute('aria-live') ||
                                   roles[region.getAttribute('role')] : null};""")

    def selection(self, element_id):
        """(selected text, whether its first line shows in the field, whether it has the focus)."""
        return self.js("""
            const e = document.getElementById(arguments[0]);
            const before = e.value.slice(0, e.selectionStart).split('\\n').length - 1;
            const style = getComputedStyle(e);
            const lineHeight = parseFloat(style.lineHeight);
            const top = parseFloat(style.paddingTop) + before * lineHeight;
            const shown = top >= e.scrollTop && top + lineHeight <= e.scrollTop + e.clientHeight;
            return [e.value.slice(e.selectionStart, e.selectionEnd), shown,
                    document.activeElement === e];""", element_id)

    # Waiting.

    def open(self):
        self.driver.get(self.url)
        deadline = time.monotonic() + READY_TIMEOUT
        while self.js("return document.documentElement.dataset.pronto;") != "1":
            if time.monotonic() > deadline:
                raise PageError("data-pronto never became \"1\"; #mensagem: %r" % self._safe(
                    self.message))
            time.sleep(0.02)
        ready = self.js("return window.velabrinProntoEm;")
        if not isinstance(ready, (int, float)):
            raise PageError("window.velabrinProntoEm is %r, not a number" % (ready,))
        self.ready_times.append(float(ready))
        self.versao()
        return float(ready)

    @staticmethod
    def _safe(read):
        try:
            return read()
        except Exception as error:  # the page may be half built; say what is known
            return "(unreadable: %s)" % error

    def settle(self):
        """Waits until the page has done every action asked of it (data-ocupado is 0), however
        long the work takes on this machine."""
        deadline = time.monotonic() + ACTION_TIMEOUT
        while True:
            busy, versao = self.js("const d = document.documentElement.dataset;"
                                   "return [d.ocupado, d.versao];")
            if busy == "0":
                try:
                    return int(versao)
                except (TypeError, ValueError):
                    raise PageError("data-versao is not an integer: %r" % (versao,))
            if time.monotonic() > deadline:
                raise PageError("the page stayed busy (data-ocupado %r) for %ds" % (
                    busy, ACTION_TIMEOUT))
            time.sleep(0.01)

    def act(self, what, action, settle=False):
        """Does action and waits for data-versao to grow. Changes made before it (option
        clicks, typing) may start work of their own, so the page is first let finish them and
        the count then belongs to this action alone; settle also waits for the page to stop
        after it, for actions that may set off more."""
        before = self.settle()
        self.dirty = False
        action()
        deadline = time.monotonic() + ACTION_TIMEOUT
        now = self.versao()
        while now <= before:
            if time.monotonic() > deadline:
                raise PageError("%s: data-versao stayed %d; #mensagem: %r" % (
                    what, before, self._safe(self.message)))
            time.sleep(0.01)
            now = self.versao()
        if settle:
            now = self.settle()
        return now

    # Acting as a person.

    def click(self, element_id):
        """A left click where the control shows, sent as real mouse input: what covers the
        control gets it, as it would a person's. A control hidden behind a styled label is
        clicked on its label."""
        spot = self.js("""
            const e = document.getElementById(arguments[0]);
            if (!e) return {problem: 'there is no such element'};
            let target = e;
            const box = e.getBoundingClientRect();
            if ((box.width === 0 || box.height === 0 || getComputedStyle(e).visibility === 'hidden')
                    && e.labels && e.labels.length)
                target = e.labels[0];
            target.scrollIntoView({block: 'center', inline: 'center'});
            const r = target.getBoundingClientRect();
            if (r.width === 0 || r.height === 0) return {problem: 'it is not shown'};
            const x = r.left + r.width / 2, y = r.top + r.height / 2;
            const hit = document.elementFromPoint(x, y);
            const label = hit && hit.closest('label');
            const reaches = hit && (target.contains(hit) || hit === e ||
                                    (label && e.labels && [...e.labels].includes(label)));
            if (!reaches) {
                const what = hit ? hit.tagName.toLowerCase() + (hit.id ? '#' + hit.id : '')
                                 : 'nothing';
                return {problem: 'its centre is covered by ' + what};
            }
            return {x: x, y: y};""", element_id)
        if "problem" in spot:
            raise PageError("cannot click #%s: %s" % (element_id, spot["problem"]))
        for kind in ("mousePressed", "mouseReleased"):
            self.browser.cdp("Input.dispatchMouseEvent", {
                "type": kind, "x": spot["x"], "y": spot["y"], "button": "left",
                "buttons": 1 if kind == "mousePressed" else 0, "clickCount": 1})

    STATE_IDS = ("formato", "base-hex", "base-dec", "inverter", "somente-imagem",
                 "pagina-segura", "nome", "fim-de-linha", "preparar")
    # The forms whose options all apply but page-safe tables, which need assembler.
    TABLE_FORMS = ("c", "asm")

    def states(self, ids=STATE_IDS):
        """{id: {checked, disabled, value}} in one round trip."""
        return self.js("""
            const out = {};
            for (const id of arguments[0]) {
                const e = document.getElementById(id);
                out[id] = e ? {checked: !!e.checked, disabled: !!e.disabled, value: e.value}
                            : null;
            }
            return out;""", list(ids))

    def set_checked(self, element_id, wanted):
        state = self.states([element_id])[element_id]
        if state is None:
            raise PageError("there is no #%s" % element_id)
        if state["checked"] != wanted:
            if state["disabled"]:
                raise PageError("#%s must change to %s but is disabled" % (element_id, wanted))
            self.click(element_id)
            self.dirty = True
            if self.states([element_id])[element_id]["checked"] != wanted:
                raise PageError("clicking #%s did not make it %s" % (
                    element_id, "checked" if wanted else "unchecked"))

    def type_into(self, element_id, text):
        element = self.el(element_id)
        if element.get_property("value") == text:
            return
        self.click(element_id)
        element.send_keys(Keys.CONTROL, "a")
        element.send_keys(Keys.BACKSPACE)
        if text:
            element.send_keys(text)
        self.dirty = True

    def choose_form(self, word):
        """#formato set to the form --format calls word."""
        if self.states(["formato"])["formato"]["value"] != word:
            Select(self.el("formato")).select_by_value(word)
            self.dirty = True

    def choose_display(self, word="lph7xxx", size=None, run=0, rotation=0,
                       flip_horizontal=False, flip_vertical=False):
        """#display set to the display --display calls word, or, given size (width, height), to
        one given by its size in #ordem's byte order run; mounted turned by rotation and
        mirrored as asked. Waits until the page has taken it."""
        chooser = Select(self.el("display"))
        wanted = "tamanho" if size is not None else word
        if chooser.first_selected_option.get_attribute("value") != wanted:
            chooser.select_by_value(wanted)
            self.dirty = True
        if size is not None:
            self.type_into("largura", str(size[0]))
            self.type_into("altura", str(size[1]))
            order = Select(self.el("ordem"))
            if order.first_selected_option.get_attribute("value") != str(run):
                order.select_by_value(str(run))
                self.dirty = True
        turn = "rotacao-%d" % rotation
        if not self.el(turn).is_selected():
            self.click(turn)
            self.dirty = True
        self.set_checked("espelhar-horizontal", flip_horizontal)
        self.set_checked("espelhar-vertical", flip_vertical)
        self.settle()
        self.dirty = False

    def view_pixels(self, element_id):
        """(width, height, [[r, g, b, a] per pixel, rows from the top]) of a canvas."""
        return self.js("""
            const c = document.getElementById(arguments[0]);
            const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            const pixels = [];
            for (let at = 0; at < data.length; at += 4)
                pixels.push([data[at], data[at + 1], data[at + 2], data[at + 3]]);
            return [c.width, c.height, pixels];""", element_id)

    def set_options(self, asm=False, decimal=False, invert=False, image_only=False,
                    page_safe=False, name="", lf=False, form=None):
        """Brings every code option to the wanted state, clicking only what must change, in an
        order that never needs a disabled control. form is --format's word (asm stands for
        "asm"); an option that does not apply to it is set on the program's tables first, where
        it does, and kept as wanted."""
        form = form or ("asm" if asm else "c")
        state = self.states()
        missing = [key for key, value in state.items() if value is None and key != "preparar"]
        if missing:
            raise PageError("the page has no " + ", ".join("#" + m for m in missing))

        def flip(element_id):
            self.click(element_id)
            self.dirty = True

        if state["pagina-segura"]["checked"] and not page_safe:
            if state["pagina-segura"]["disabled"]:
                self.choose_form("asm")
                state = self.states()
                if state["somente-imagem"]["checked"]:
                    flip("somente-imagem")
            flip("pagina-segura")
            state = self.states()
        base = "base-dec" if decimal else "base-hex"
        line_end = "lf" if lf else "crlf"
        changing = [element_id for element_id, differs in (
            ("somente-imagem", state["somente-imagem"]["checked"] != image_only),
            ("nome", state["nome"]["value"] != name),
            (base, not state[base]["checked"]),
            ("fim-de-linha", state["fim-de-linha"]["value"] != line_end)) if differs]
        if any(state[element_id]["disabled"] for element_id in changing if element_id != "nome"):
            self.choose_form(form if form in self.TABLE_FORMS else "c")
            state = self.states()
        if not image_only and state["somente-imagem"]["checked"]:
            flip("somente-imagem")
        if state["nome"]["value"] != name:
            if self.states(["nome"])["nome"]["disabled"]:
                self.choose_form(form if form in self.TABLE_FORMS else "c")
            self.type_into("nome", name)
        if not state[base]["checked"]:
            flip(base)
        if state["inverter"]["checked"] != invert:
            flip("inverter")
        if image_only and not state["somente-imagem"]["checked"]:
            flip("somente-imagem")
        if self.states(["fim-de-linha"])["fim-de-linha"]["value"] != line_end:
            Select(self.el("fim-de-linha")).select_by_value(line_end)
            self.dirty = True
        self.choose_form(form)
        if page_safe and not self.states(["pagina-segura"])["pagina-segura"]["checked"]:
            flip("pagina-segura")
        final = self.states()
        wanted = {base: True, "inverter": invert, "somente-imagem": image_only,
                  "pagina-segura": page_safe}
        wrong = ["#%s %s" % (key, "unchecked" if on else "checked")
                 for key, on in wanted.items() if final[key]["checked"] != on]
        for element_id, value in (("formato", form), ("nome", name),
                                  ("fim-de-linha", line_end)):
            if final[element_id]["value"] != value:
                wrong.append("#%s = %r" % (element_id, final[element_id]["value"]))
        if wrong:
            raise PageError("after clicking, the options are wrong: " + ", ".join(wrong))

    def choose_option(self, element_id, text):
        chooser = Select(self.el(element_id))
        if chooser.first_selected_option.text.strip() != text:
            chooser.select_by_visible_text(text)
            self.dirty = True

    def load_picture(self, path, input_id="arquivo"):
        return self.act("loading %s" % os.path.basename(path),
                        lambda: self.el(input_id).send_keys(os.path.abspath(path)), settle=True)

    def convert(self):
        return self.act("#converter", lambda: self.click("converter"))

    def copy(self):
        """What #copiar put on the clipboard."""
        self.act("#copiar", lambda: self.click("copiar"))
        return self.read_clipboard()

    def read_clipboard(self):
        result = self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            navigator.clipboard.readText().then(
                text => done({text: text}), error => done({error: String(error)}));""")
        if "error" in result:
            raise PageError("navigator.clipboard.readText() failed: " + result["error"])
        return result["text"]

    def write_clipboard_text(self, text):
        result = self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            navigator.clipboard.writeText(arguments[0]).then(
                () => done(''), error => done(String(error)));""", text)
        if result:
            raise PageError("navigator.clipboard.writeText() failed: " + result)

    def write_clipboard_picture(self, data, mime):
        result = self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const bytes = Uint8Array.from(atob(arguments[0]), c => c.charCodeAt(0));
            const blob = new Blob([bytes], {type: arguments[1]});
            const item = new ClipboardItem({[arguments[1]]: blob});
            navigator.clipboard.write([item]).then(() => done(''), error => done(String(error)));
            """, base64.b64encode(data).decode(), mime)
        if result:
            raise PageError("navigator.clipboard.write() failed: " + result)

    def paste_into(self, element_id):
        """Ctrl+A, Ctrl+V in the field; an empty clipboard pastes nothing, so Backspace."""
        self.el(element_id).click()
        self.press(Keys.CONTROL, "a")
        self.press(Keys.BACKSPACE)
        self.press(Keys.CONTROL, "v")
        self.dirty = True

    def press(self, *keys):
        chain = ActionChains(self.driver)
        modifiers = [k for k in keys[:-1]]
        for key in modifiers:
            chain.key_down(key)
        chain.send_keys(keys[-1])
        for key in reversed(modifiers):
            chain.key_up(key)
        chain.perform()

    def download(self, button_id, timeout=ACTION_TIMEOUT):
        """(file name, bytes) of what clicking button_id saved."""
        folder = self.browser.downloads
        for name in os.listdir(folder):
            os.remove(os.path.join(folder, name))
        self.act("#" + button_id, lambda: self.click(button_id))
        deadline = time.monotonic() + timeout
        while True:
            names = os.listdir(folder)
            done = [n for n in names if not n.endswith(".crdownload") and not n.startswith(".")]
            if done and len(names) == len(done):
                break
            if time.monotonic() > deadline:
                raise PageError("#%s saved no file within %ds (folder: %s)" % (
                    button_id, timeout, names))
            time.sleep(0.01)
        if len(done) != 1:
            raise PageError("#%s saved %d files: %s" % (button_id, len(done), done))
        path = os.path.join(folder, done[0])
        # The file is renamed from .crdownload once complete; read after size settles anyway.
        size = -1
        while size != os.path.getsize(path):
            size = os.path.getsize(path)
            time.sleep(0.02)
        with open(path, "rb") as saved:
            return done[0], saved.read()

    def drop_file(self, data, name, mime, target_id=None):
        """A file dropped on the page (on target_id's element when given), as a drag from a
        file manager delivers it."""
        return self.act("dropping " + name, lambda: self.js("""
            const bytes = Uint8Array.from(atob(arguments[0]), c => c.charCodeAt(0));
            const transfer = new DataTransfer();
            transfer.items.add(new File([bytes], arguments[1], {type: arguments[2]}));
            const target = arguments[3] ? document.getElementById(arguments[3]) : document.body;
            for (const kind of ['dragenter', 'dragover', 'drop']) {
                target.dispatchEvent(new DragEvent(kind, {bubbles: true, cancelable: true,
                                                          dataTransfer: transfer}));
            }""", base64.b64encode(data).decode(), name, mime, target_id), settle=True)

    def watch_file_chooser(self, input_id):
        """From now on a click on the file input is noted instead of opening a chooser."""
        self.js("""
            window.velabrinTesteEscolha = false;
            document.getElementById(arguments[0]).addEventListener('click', event => {
                event.preventDefault();
                window.velabrinTesteEscolha = true;
            }, {capture: true});""", input_id)

    def file_chooser_opened(self):
        return bool(self.js("return window.velabrinTesteEscolha;"))

    def set_range(self, element_id, value):
        """A range moved to value; a person's drag fires input events, then change."""
        self.js("""
            const e = document.getElementById(arguments[0]);
            e.value = String(arguments[1]);
            e.dispatchEvent(new Event('input', {bubbles: true}));
            e.dispatchEvent(new Event('change', {bubbles: true}));""", element_id, value)

    def active_element(self):
        return self.js("""
            const e = document.activeElement;
            if (!e || e === document.body) return null;
            return {id: e.id, tag: e.tagName.toLowerCase(), type: e.type || '',
                    role: e.getAttribute('role') || ''};""")

    # Layout.

    def screenshot(self, path, width, height, dark, mobile):
        """The whole page at a window of width x height, as a PNG at path; what the page
        measured at that window size is returned."""
        self.browser.cdp("Emulation.setEmulatedMedia", {"features": [
            {"name": "prefers-color-scheme", "value": "dark" if dark else "light"}]})
        metrics = {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": mobile}
        self.browser.cdp("Emulation.setDeviceMetricsOverride", metrics)
        self.next_frame()
        seen = self.js("""return {scrollWidth: document.documentElement.scrollWidth,
                                  innerWidth: window.innerWidth,
                                  background: getComputedStyle(document.body).backgroundColor,
                                  color: getComputedStyle(document.body).color};""")
        # Chromium leaves parts of the page out when it captures beyond the viewport, so the
        # viewport is made as tall as the page for the picture.
        tall = self.browser.cdp("Page.getLayoutMetrics")["cssContentSize"]["height"]
        self.browser.cdp("Emulation.setDeviceMetricsOverride",
                         dict(metrics, height=max(height, int(tall + 0.5))))
        self.next_frame()
        shot = self.browser.cdp("Page.captureScreenshot", {"format": "png"})
        with open(path, "wb") as out:
            out.write(base64.b64decode(shot["data"]))
        self.browser.cdp("Emulation.setDeviceMetricsOverride", metrics)
        return seen

    def emulate_window(self, width, height, mobile):
        """The page in a window of width x height CSS pixels, as a phone shows it when mobile."""
        self.browser.cdp("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": mobile})
        self.next_frame()

    def next_frame(self):
        self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            requestAnimationFrame(() => requestAnimationFrame(() => done()));""")

    def reset_emulation(self):
        self.browser.cdp("Emulation.clearDeviceMetricsOverride")
        self.browser.cdp("Emulation.setEmulatedMedia", {"features": []})
