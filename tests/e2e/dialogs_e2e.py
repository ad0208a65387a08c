"""End-to-end tests of the Options and About dialogs and of help on the real build."""

import os
import re
import shutil
import stat
import tempfile

import harness
import run_e2e  # noqa
from run_e2e import CLONE, MAIN, START_TIMEOUT, ZorplinTest

OPTIONS = "Option"
ABOUT = "About Zorplin"
# A stand-in for the desktop's opener: it records what it was asked to open.
OPENER = """#!/bin/sh
printf '%s\\n' "$*" >> "$ZORPLIN_OPENED"
exit {status}
"""


class DialogCase(ZorplinTest):
    """A program whose opener is a recording stub, with its help document beside it."""

    ACCESSIBLE = False
    OPENER_STATUS = 0  # what the opener answers; 3 is xdg-open's "nothing opens it"

    def setUp(self):
        folder = tempfile.mkdtemp(prefix="zorplin-dialogs-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        stubs = os.path.join(folder, "stubs")
        os.makedirs(stubs)
        self.opener = os.path.join(stubs, "xdg-open")
        self.set_opener_status(self.OPENER_STATUS)
        self.opened = os.path.join(folder, "opened.txt")
        self.ENV = dict(self.ENV or {}, PATH=stubs + os.pathsep + os.environ.get("PATH", ""),
                        ZORPLIN_OPENED=self.opened)
        if self.ACCESSIBLE:
            self.ENV["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
            self.ACCESSIBILITY = True
        # The help document and its pages per topic lie beside the executable, as the build
        # puts them.
        build = os.path.dirname(run_e2e.BINARY)
        self.FILES = dict(self.FILES or {})
        for name in ["zorplin.html"] + ["zorplin-context-%d.html" % context for context in (0, 1, 6)]:
            with open(os.path.join(build, name), "rb") as html:
                self.FILES[name] = html.read()
        super().setUp()

    def set_opener_status(self, status):
        with open(self.opener, "w") as file:
            file.write(OPENER.format(status=status))
        os.chmod(self.opener, os.stat(self.opener).st_mode | stat.S_IEXEC)

    def open_dialog(self, window, accelerator, title):
        self.choose(self.open_menu(window), accelerator)
        dialog = self.wait_windows(title, 1)[0]
        self.until(lambda: harness.wait_until(lambda: self.display.focused() == dialog, 10,
                                              what="focus on the dialog"))
        return dialog

    def accessible_nodes(self):
        """(name, description, role) of every accessible object of the program."""
        return [(node["name"], node["description"], node["role"])
                for node in self.display.accessible_objects("zorplin")]

    def accessible_texts(self):
        return [name for name, _, _ in self.accessible_nodes()]

    def opened_lines(self):
        return harness.recorded_lines(self.opened)

    def click_in(self, dialog, design_width, x, y):
        """Clicks a point of the dialog's design (120 pixels per inch), scaled as shown."""
        box = self.display.geometry(dialog)
        scale = box.width / design_width
        self.display.run(["xdotool", "mousemove", str(box.x + round(x * scale)),
                          str(box.y + round(y * scale)), "click", "1"])

    def saved_ini(self):
        self.choose(self.open_menu(self.main), "c")  # "すべて閉じる(&C)"
        self.assertEqual(self.app.wait_exit(START_TIMEOUT), 0)
        with open(os.path.join(self.app.folder, "zorplin.ini"), encoding="cp932", errors="replace") as ini:
            return ini.read()


class OptionsTest(DialogCase):
    def test_options_give_the_family_a_new_text_and_a_fixed_width(self):
        self.make_clones(2)
        dialog = self.open_dialog(self.main, "o", OPTIONS)
        # The face text is selected and has the focus: typing replaces it.
        self.display.key("H", "e", "l", "l", "o")
        # To the selected size mode, "サイズ指定" with the arrow key, then past the height
        # field to the width field.
        self.display.key("Tab", "Tab", "Tab", "Down", "Tab", "Tab", "ctrl+a", "3", "0", "0", "Return")
        self.wait_for(lambda: not self.display.windows(OPTIONS), "the Options dialog to close")
        del dialog
        for window in self.family():
            self.wait_for(lambda w=window: self.display.geometry(w).width == 300,
                          "window %d to be 300 wide" % window)
        self.assertEqual(len(self.display.windows(CLONE)), 2)
        # The new text reaches the settings file at exit.
        self.choose(self.open_menu(self.main), "c")
        self.assertEqual(self.app.wait_exit(START_TIMEOUT), 0)
        with open(os.path.join(self.app.folder, "zorplin.ini"), encoding="cp932", errors="replace") as ini:
            text = ini.read()
        self.assertIn("Text=Hello", text)
        self.assertIn("SizeOption=1", text)
        self.assertIn("Width=300", text)

    def test_help_item_opens_the_general_topics_page(self):
        self.choose(self.open_menu(self.main), "h")
        self.wait_for(lambda: self.opened_lines(), "the opener to be called")
        page = "file://" + os.path.join(os.path.realpath(self.app.folder), "zorplin-context-0.html")
        self.assertEqual(self.opened_lines(), [page])

    def test_without_its_page_the_document_is_opened_at_the_topic(self):
        os.remove(os.path.join(self.app.folder, "zorplin-context-0.html"))
        self.choose(self.open_menu(self.main), "h")
        self.wait_for(lambda: self.opened_lines(), "the opener to be called")
        document = "file://" + os.path.join(os.path.realpath(self.app.folder), "zorplin.html")
        self.assertEqual(self.opened_lines(), [document + "#context-0"])

    def test_f1_in_a_context_menu_opens_the_general_topic(self):
        self.open_menu(self.main)
        self.display.key("F1")
        self.wait_for(lambda: self.opened_lines(), "the opener to be called")
        self.assertTrue(self.opened_lines()[0].endswith("/zorplin-context-0.html"), self.opened_lines())
        self.display.key("Escape")

    def test_f1_in_options_opens_the_options_topic_and_keeps_the_dialog(self):
        self.open_dialog(self.main, "o", OPTIONS)
        self.display.key("F1")
        self.wait_for(lambda: self.opened_lines(), "the opener to be called")
        self.assertTrue(self.opened_lines()[0].endswith("/zorplin-context-6.html"), self.opened_lines())
        self.assertTrue(self.display.windows(OPTIONS), "F1 closed the dialog")
        self.display.key("Escape")
        self.wait_for(lambda: not self.display.windows(OPTIONS), "Esc to close the dialog")


class FontDialogTest(DialogCase):
    FILES = {"zorplin.ini": b"[Fonts]\r\nSize=20\r\nUnderline=1\r\n"}

    def test_a_font_dialog_accepted_unchanged_keeps_the_face_font(self):
        before = self.display.geometry(self.main)
        dialog = self.open_dialog(self.main, "o", OPTIONS)
        # From the face text, past "ボタンの色" to "フォント".
        windows = set(self.display.program_windows(self.app))
        self.display.key("Tab", "Tab", "space")
        fonts = self.new_window(windows, "the font dialog")
        self.until(lambda: harness.wait_until(lambda: self.display.focused() == fonts, 10,
                                              what="focus on the font dialog"))
        self.display.key("Return")
        self.wait_for(lambda: fonts not in self.display.program_windows(self.app),
                      "the font dialog to close")
        self.click_in(dialog, 287, 26 + 75 / 2, 292 + 25 / 2)  # OK
        self.wait_for(lambda: not self.display.windows(OPTIONS), "the Options dialog to close")
        after = self.display.geometry(self.main)
        self.assertEqual((after.width, after.height), (before.width, before.height))
        text = self.saved_ini()
        self.assertIn("Name=ＭＳ Ｐゴシック\n", text)
        self.assertIn("Size=20\n", text)
        self.assertIn("Underline=1\n", text)
        self.assertIn("Bold=0\n", text)


class CommonDialogTest(DialogCase):
    def test_the_colour_and_font_dialogs_speak_japanese(self):
        dialog = self.open_dialog(self.main, "o", OPTIONS)
        # From the face text: "ボタンの色", then "フォント".
        for tabs in (1, 2):
            windows = set(self.display.program_windows(self.app))
            self.display.key(*["Tab"] * tabs, "space")
            common = self.new_window(windows, "the common dialog")
            title = self.display.run(["xdotool", "getwindowname", str(common)]).stdout.strip()
            with self.subTest(title=title):
                self.assertNotIn(title, ("Select Color", "Select Font"))
                self.assertTrue(any(ord(ch) >= 0x3000 for ch in title), title)
            self.display.key("Escape")
            self.wait_for(lambda: common not in self.display.program_windows(self.app),
                          "the common dialog to close")
            self.focus(dialog)
            # Back to the face text for the next round.
            self.display.key(*["shift+Tab"] * tabs)
        self.display.key("Escape")


class DisabledLookTest(DialogCase):
    def darkest(self, dialog, left, top, right, bottom):
        """The darkest grey level (0 to 255) in a rectangle of the dialog's design (120 pixels
        per inch, the Options dialog's 287 wide), scaled as shown."""
        scale = self.display.geometry(dialog).width / 287
        x, y = round(left * scale), round(top * scale)
        w, h = round((right - left) * scale), round((bottom - top) * scale)
        out = self.display.run(["import", "-window", str(dialog), "-crop", "%dx%d+%d+%d" % (w, h, x, y),
                                "-colorspace", "Gray", "-format", "%[fx:255*minima]", "info:"]).stdout
        return float(out.strip())

    def test_the_size_fields_look_disabled_until_a_fixed_size_is_chosen(self):
        dialog = self.open_dialog(self.main, "o", OPTIONS)
        # 縦 and 横, their fields and arrows: the right part of the size group box (at 4, 80),
        # from the labels at 180 to the arrows' right edge at 262.
        area = (4 + 182, 80 + 26, 4 + 262, 80 + 75)
        self.wait_for(lambda: self.darkest(dialog, *area) > 60, "the disabled size fields drawn grey")
        # "サイズ指定": from the face text past both buttons to the size group's selected
        # radio button, then the arrow key.
        self.display.key("Tab", "Tab", "Tab", "Down")
        self.wait_for(lambda: self.darkest(dialog, *area) < 30, "the enabled size fields drawn black")
        self.display.key("Escape")


class AccessibleDialogTest(DialogCase):
    TRAY = "sni"  # the session bus, for the accessibility bus
    ACCESSIBLE = True

    def test_options_controls_are_named_by_their_texts_with_the_roles_of_their_kinds(self):
        self.open_dialog(self.main, "o", OPTIONS)
        self.wait_for(lambda: ("ランダム", "", "radio button") in self.accessible_nodes(),
                      "the dialog's controls over AT-SPI")
        objects = self.display.accessible_objects("zorplin")
        nodes = [(node["name"], node["description"], node["role"]) for node in objects]
        # A field is named by the label beside it (spaces that only make room for the field
        # read as one), the memo by its group box.
        for name, role in (("Option", "dialog"), ("文字サイズに合わせる", "radio button"),
                           ("サイズ指定", "radio button"), ("ランダム", "radio button"),
                           ("マウスカーソルから逃げる", "check box"), ("自動シャッフル", "check box"),
                           ("縦", "text"), ("横", "text"), ("1クリックごとに 個増える", "text"),
                           ("秒毎", "text"), ("ボタンの文字と色", "text"), ("縦", "filler"),
                           ("ボタンの色", "push button"), ("OK", "push button")):
            with self.subTest(name=name, role=role):
                self.assertIn((name, "", role), nodes)
        # No description reads out a control's internal name, nor anything else.
        self.assertEqual([node for node in nodes if node[1]], [])
        self.assertFalse([node for node in nodes if node[2] == "push button" and not node[0]], nodes)
        # Each label is tied to its field, both ways; the label reads as the field's name,
        # its blanks as one space, while the caption on the screen keeps them.
        def one(name, role):
            found = [node for node in objects if node["role"] == role and node["name"] == name]
            self.assertEqual(len(found), 1, [node["name"] for node in objects if node["role"] == role])
            return found[0]
        for field in ("縦", "横", "1クリックごとに 個増える", "秒毎"):
            with self.subTest(label=field):
                self.assertIn(["label for", field, "text"], one(field, "label")["relations"])
                self.assertEqual(one(field, "text")["relations"][0], ["labelled by", field, "label"])
                # The up-down's arrows say which field they step and which way.
                arrows = [node["name"] for node in objects
                          if node["role"] == "push button" and node["parent"] == [field, "filler"]]
                self.assertEqual(arrows, [field + " 増やす", field + " 減らす"])
        self.assertFalse([node for node in objects if "\u3000" in node["name"]], objects)
        # The line between the check boxes is a nameless separator, not a window's frame
        # named after its group box.
        self.assertEqual([node["name"] for node in objects if node["role"] == "separator"], [""])
        self.assertFalse([node for node in objects if node["role"] == "frame"], objects)
        self.display.key("Escape")

    def test_about_has_the_dialog_role_and_no_descriptions(self):
        self.open_dialog(self.main, "a", ABOUT)
        self.wait_for(lambda: (ABOUT, "", "dialog") in self.accessible_nodes(), "the About dialog over AT-SPI")
        nodes = self.accessible_nodes()
        self.assertEqual([node for node in nodes if node[1]], [])
        self.assertEqual(sum(1 for node in nodes if node[0] == "Help" and node[2] == "push button"), 4)
        self.display.key("Escape")


class DialogWindowManagerTest(DialogCase):
    TRAY = "xembed"

    def test_dialogs_ask_for_a_close_box_and_neither_minimise_maximise_nor_resize(self):
        for accelerator, title in (("o", OPTIONS), ("a", ABOUT)):
            with self.subTest(dialog=title):
                dialog = self.open_dialog(self.main, accelerator, title)
                props = self.display.run(["xprop", "-id", str(dialog), "_NET_WM_ALLOWED_ACTIONS",
                                          "_MOTIF_WM_HINTS", "WM_NORMAL_HINTS"]).stdout
                actions = props.split("_NET_WM_ALLOWED_ACTIONS", 1)[1].splitlines()[0]
                self.assertIn("_NET_WM_ACTION_CLOSE", actions)
                self.assertIn("_NET_WM_ACTION_MOVE", actions)
                # Openbox offers minimising (and full screen) on every dialog whatever it is
                # asked; the next test covers a dialog minimised all the same.
                for refused in ("MAXIMIZE_HORZ", "MAXIMIZE_VERT", "RESIZE"):
                    self.assertNotIn("_NET_WM_ACTION_" + refused, actions)
                # Functions and decorations given: move and close only; border, title and its
                # menu, with no minimise, maximise or resize handle.
                motif = re.search(r"_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = (\w+), (\w+), (\w+)", props)
                self.assertIsNotNone(motif, props)
                self.assertEqual(int(motif.group(1), 16) & 3, 3, props)
                self.assertEqual(int(motif.group(2), 16), 0x4 | 0x20, props)
                self.assertEqual(int(motif.group(3), 16), 0x2 | 0x8 | 0x10, props)
                box = self.display.geometry(dialog)
                size = "%d by %d" % (box.width, box.height)
                self.assertIn("minimum size: " + size, props)
                self.assertIn("maximum size: " + size, props)
                self.display.request_close(dialog)  # its close box
                self.wait_for(lambda: not self.display.windows(title), "the dialog to close")

    def test_a_minimised_modal_dialog_comes_back_at_a_press_on_a_button_or_the_icon(self):
        icon = self.wait_for(lambda: self.display.tray_icons(self.app), "the icon in the tray")[0]
        clone = self.make_clones(1)[0]
        dialog = self.open_dialog(self.main, "o", OPTIONS)
        for window in (self.main, clone, icon):
            self.display.run(["xdotool", "windowminimize", str(dialog)])
            self.wait_for(lambda: not self.display.windows(OPTIONS), "the dialog to be minimised")
            self.display.click(window)
            self.wait_for(lambda: self.display.windows(OPTIONS) == [dialog], "the dialog to come back")
            self.wait_for(lambda: self.display.focused() == dialog, "focus on the dialog")
            if window != icon:
                # The dialog shuts the buttons out: the press made no clone.
                self.assertEqual(len(self.display.windows(CLONE)), 1)
        self.display.key("Escape")
        self.wait_for(lambda: not self.display.windows(OPTIONS), "the dialog to close")


class AboutTest(DialogCase):
    # The texts are read over the accessibility bus, which the session bus starts.
    TRAY = "sni"
    ACCESSIBLE = True

    def test_about_shows_the_family_count_and_its_help_opens_the_document(self):
        self.make_clones(3)
        self.open_dialog(self.main, "a", ABOUT)
        self.wait_for(lambda: "現在のボタン数: 4" in self.accessible_texts(),
                      "the About dialog's count of 4 over AT-SPI")
        texts = self.accessible_texts()
        self.assertIn("Zorplin Version " + harness.VERSION, texts)
        self.assertIn("Copyright (C) %s Morvak\nmorvak@example.com" % harness.UPDATES, texts)
        # A click on the mail link, at the centre of its place (16, 58, 289 x 49 at 120
        # pixels per inch, scaled as the dialog is), opens the mail address.
        [about] = self.display.windows(ABOUT)
        box = self.display.geometry(about)
        scale = box.width / 321
        x, y = box.x + round((16 + 289 / 2) * scale), box.y + round((58 + 49 / 2) * scale)
        self.display.run(["xdotool", "mousemove", str(x), str(y), "click", "1"])
        self.wait_for(lambda: self.opened_lines(), "the opener to be called")
        self.assertEqual(self.opened_lines(), ["mailto:morvak@example.com"])
        self.assertTrue(self.display.windows(ABOUT), "the mail link closed the dialog")
        # Enter presses OK1Button, the first in tab order: no help.
        self.display.key("Return")
        self.wait_for(lambda: not self.display.windows(ABOUT), "the About dialog to close")
        self.assertEqual(len(self.opened_lines()), 1)
        # Shift+Tab from OK1Button reaches Help1Button: the dialog closes, then help opens.
        self.open_dialog(self.main, "a", ABOUT)
        self.display.key("shift+Tab", "Return")
        self.wait_for(lambda: len(self.opened_lines()) == 2, "the opener to be called again")
        self.assertFalse(self.display.windows(ABOUT))
        self.assertTrue(self.opened_lines()[1].endswith("/zorplin-context-0.html"), self.opened_lines())


class CommandLineHelpTest(DialogCase):
    ARGS = ("/?",)
    MAIN_AT_START = False  # the About dialog comes up first

    def test_switch_shows_about_then_the_command_line_topic(self):
        # The parent's show handler runs the dialog, before the parent reaches the screen.
        about = self.wait_windows(ABOUT, 1, START_TIMEOUT)[0]
        self.assertEqual(self.display.windows(MAIN), [])
        self.assertEqual(self.opened_lines(), [])
        self.focus(about)
        self.display.key("Return")
        self.wait_for(lambda: self.opened_lines(), "the opener to be called")
        self.assertFalse(self.display.windows(ABOUT))
        self.assertTrue(self.opened_lines()[0].endswith("/zorplin-context-1.html"), self.opened_lines())
        self.main = self.wait_windows(MAIN, 1)[0]


class WindowCapTest(DialogCase):
    """A press that would make more windows than the cap ends in the standard box, and the
    program goes on. The cap is lowered so that it is reached in a few windows."""

    TRAY = "sni"  # the session bus, for the accessibility bus
    ACCESSIBLE = True
    CAP = 12
    FILES = {"zorplin.ini": b"[Options]\r\nIncrement=2000000000\r\n"}
    ENV = {"ZORPLIN_WINDOW_CAP": str(CAP)}

    def test_a_press_beyond_the_cap_ends_in_the_error_box_and_keeps_the_clones(self):
        before = set(self.display.program_windows(self.app))
        self.display.click(self.main)
        box = self.wait_windows("Zorplin", 1)[0]
        text = "ウィンドウを作成できません。ウィンドウの数が上限 (%d) に達しています。" % self.CAP
        self.wait_for(lambda: text in self.accessible_texts(), "the box's text over AT-SPI")
        # The parent and the clones made before the refusal fill the cap.
        clones = self.display.windows(CLONE)
        self.assertEqual(len(clones), self.CAP - 1)
        self.assertEqual(set(self.display.program_windows(self.app)) - before - set(clones), {box})
        self.focus(box)
        self.display.key("Return")
        self.wait_for(lambda: not self.display.windows("Zorplin"), "the box to close")
        # The program goes on: one clone closed makes room for one more.
        self.display.request_close(clones[0])
        self.wait_windows(CLONE, self.CAP - 2)
        self.focus(self.main)
        self.display.key("space", window=self.main)
        self.wait_windows(CLONE, self.CAP - 1)
        self.assertTrue(self.app.running())


class HelpFailureTest(DialogCase):
    """Help that cannot be shown says so in a box that names the document, and why when the
    opener found nothing to show web pages (its status 3)."""

    TRAY = "sni"  # the session bus, for the accessibility bus
    ACCESSIBLE = True

    def test_a_document_nothing_opens_or_that_is_missing_is_named_in_a_box(self):
        document = os.path.join(os.path.realpath(self.app.folder), "zorplin.html")
        cannot = "ヘルプ ファイル %s を開けません。" % document
        cases = (("no program shows web pages", 3, cannot + "Web ページを表示するプログラムが見つかりません。"),
                 ("the opener fails", 4, cannot),
                 ("it is missing", 0, cannot))
        for case, status, text in cases:
            with self.subTest(case):
                self.set_opener_status(status)
                if case == "it is missing":
                    os.remove(document)
                self.choose(self.open_menu(self.main), "h")
                box = self.wait_windows("Zorplin", 1)[0]
                self.wait_for(lambda: text in self.accessible_texts(), "the box's text over AT-SPI")
                self.focus(box)
                self.display.key("Return")
                self.wait_for(lambda: not self.display.windows("Zorplin"), "the box to close")
        # Only the document that was there reached the opener.
        self.assertEqual(len(self.opened_lines()), 2)
        self.assertTrue(self.app.running())
