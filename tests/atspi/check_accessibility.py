#!/usr/bin/env python3
"""What a screen reader finds in the real application, read over AT-SPI.

Started by run_under_atspi.sh (private Xvfb, session bus and accessibility bus);
argument: the application executable. Opens a small PDF together with the
settings link, so a reader window and the shortcut settings window are up, then:
  * the drawing view and the thumbnail list carry their names;
  * the "最近打开" button opens its menu through its Press action, and the menu
    with the recent entry appears in the tree under the button;
  * after the shown file is rewritten and reloaded, "与重新载入前对比" starts a
    comparison: the bar "对比" and its counter "变化 {i} / {n}" are named, and the
    counter's name follows "下一处变化";
  * a shortcut recorder shows its command (name), its current combination
    (description) and "正在录制" while recording;
  * every announcement reaches the bus as a name change carrying its text,
    also "已取消录制。" when the recording is cancelled because no window of the
    application is active any more;
  * a distance measured with the keyboard and pointer (Ctrl+Shift+D, two
    clicks on the drawing) is read from the label "测量值" (its text is the
    value with its unit), and the sidebar tab "测量结果" lists it.
Prints one line per check; exits 1 when any fails.
"""
import ctypes
import os
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
import pyatspi  # noqa: E402
from gi.repository import Atspi, GLib  # noqa: E402

Atspi.set_timeout(5000, -1)

APP = sys.argv[1]
WORK = os.environ["FOLVIX_ATSPI_WORK"]
failures = []
events = []  # (type, source name, source description)
proc = None


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def write_pdf(path, pages=2, label="Plan"):
    """A small valid PDF with `pages` letter pages, each with one line of text
    ("{label} {n}")."""
    objects = ["<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>", None,
               "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
               # An outline of two sheets, so the 目录 tab has entries.
               "<< /Type /Outlines /First 5 0 R /Last 6 0 R /Count 2 >>",
               "<< /Title (Sheet A-101) /Parent 4 0 R /Next 6 0 R /Dest [8 0 R /Fit] >>",
               "<< /Title (Sheet S-201) /Parent 4 0 R /Prev 5 0 R /Dest [%d 0 R /Fit] >>" % (8 + 2 * (pages - 1))]
    kids = []
    for i in range(pages):
        content = "BT /F1 24 Tf 72 700 Td (%s %d) Tj ET" % (label, i + 1)
        objects.append("<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content))
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                       "/Resources << /Font << /F1 3 0 R >> >> /Contents %d 0 R >>" % len(objects))
        kids.append("%d 0 R" % len(objects))
    objects[1] = "<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join(kids), pages)
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += ("%d 0 obj\n%s\nendobj\n" % (number, body)).encode("latin-1")
    xref = len(out)
    out += ("xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)).encode()
    out += "".join("%010d 00000 n \n" % o for o in offsets).encode()
    out += ("trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)).encode()
    with open(path, "wb") as f:
        f.write(out)


def pump(seconds):
    ctx = GLib.MainContext.default()
    end = time.time() + seconds
    while True:
        while ctx.pending():
            ctx.iteration(False)
        if time.time() >= end:
            return
        time.sleep(0.02)


def wait_for(predicate, timeout=20.0):
    end = time.time() + timeout
    while True:
        pump(0.1)
        try:
            result = predicate()
        except Exception:
            result = None
        if result or time.time() >= end:
            return result


def app_node():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        child = desktop.getChildAtIndex(i)
        try:
            if child is not None and child.get_process_id() == proc.pid:
                return child
        except Exception:
            pass
    return None


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def find(name=None, role=None, under=None, showing=None):
    root = under or app_node()
    for node in walk(root):
        try:
            if name is not None and node.name != name:
                continue
            if role is not None and node.getRoleName() != role:
                continue
            if showing is not None and node.getState().contains(pyatspi.STATE_SHOWING) != showing:
                continue
            return node
        except Exception:
            continue
    return None


def do_action(node, *names):
    action = node.queryAction()
    available = [action.getName(i) for i in range(action.nActions)]
    for i, n in enumerate(available):
        if n.lower() in [x.lower() for x in names]:
            return action.doAction(i)
    raise RuntimeError("no action %s among %s" % (names, available))


def on_event(event):
    try:
        if event.source.get_process_id() != proc.pid:
            return
        events.append((event.type, event.source.name, event.source.description))
    except Exception:
        pass


def named_event(text):
    return any(t.startswith("object:property-change:accessible-name") and name == text
               for t, name, _ in events)


def x_focus(window_name):
    """Gives X input focus to the application's window titled `window_name` (there is
    no window manager to do it); false when there is no such window."""
    found = subprocess.run(["xdotool", "search", "--pid", str(proc.pid), "--name", window_name],
                           capture_output=True, text=True, timeout=20).stdout.split()
    if not found:
        return False
    subprocess.run(["xdotool", "windowfocus", found[0]], timeout=20,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    pump(1.0)
    return True


def x_focus_nothing():
    """Takes the keyboard focus from every window, as switching to another application does."""
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    display = ctypes.c_void_p(x11.XOpenDisplay(None))
    x11.XSetInputFocus(display, ctypes.c_ulong(0), ctypes.c_int(0), ctypes.c_ulong(0))  # None, RevertToNone
    x11.XSync(display, 0)
    x11.XCloseDisplay(display)


def main():
    global proc
    pdf = os.path.join(WORK, "plan.pdf")
    write_pdf(pdf)
    for kind in ("object:property-change:accessible-name", "object:property-change:accessible-description"):
        pyatspi.Registry.registerEventListener(on_event, kind)
    env = dict(os.environ, QT_QPA_PLATFORM="xcb")
    log = open(os.path.join(WORK, "app.log"), "wb")
    proc = subprocess.Popen([APP, pdf, "zavko-pdf://settings"], env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        run_checks()
    finally:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        log.close()
    if failures:
        with open(os.path.join(WORK, "app.log"), "rb") as f:
            sys.stderr.write(f.read()[-3000:].decode("utf-8", "replace"))
        print("%d failed" % len(failures))
        return 1
    return 0


def run_checks():
    if not check(wait_for(app_node, 30) is not None, "the application is on the accessibility bus"):
        return
    # The document view and thumbnails: named, once the document is shown.
    check(wait_for(lambda: find(name="PDF 页面"), 30) is not None, "the drawing view is named “PDF 页面”")
    check(find(name="页面缩略图") is not None, "the thumbnail list is named “页面缩略图”")

    # The sidebar's tabs; the outline tab shows its filter field and its entries as tree items.
    check(find(name="缩略图", role="page tab") is not None, "the sidebar has the tab “缩略图”")
    outline_tab = find(name="目录", role="page tab")
    if check(outline_tab is not None, "the sidebar has the tab “目录”"):
        do_action(outline_tab, "Press", "click", "press", "Activate", "SetFocus")
        check(wait_for(lambda: find(name="筛选目录", showing=True), 10) is not None,
              "the outline tab shows the field “筛选目录”")
        entry = wait_for(lambda: find(name="Sheet A-101"), 10)
        role = entry.getRoleName() if entry is not None else None
        check(role in ("tree item", "table cell"),
              "an outline entry is an item of the tree named by its title (role %r)" % role)

    # The recent-documents button opens its menu through assistive technology.
    recent = wait_for(lambda: find(name="最近打开"), 10)
    if check(recent is not None, "the “最近打开” button is in the tree"):
        do_action(recent, "Press", "click", "press")
        item = wait_for(lambda: find(name="plan", role="menu item", under=recent, showing=True), 10)
        check(item is not None, "its Press action shows the menu, with the recent entry, under the button")
        if item is not None:
            do_action(item, "Press", "click", "press", "Trigger")
            check(wait_for(lambda: find(name="plan", role="menu item", under=recent, showing=True) is None, 10),
                  "choosing the entry closes the menu")

    check_measuring()
    check_comparison()

    # A shortcut recorder: command, combination and the recording state.
    recorder = wait_for(lambda: find(name="放大快捷键"), 30)
    if not check(recorder is not None, "the settings window shows the recorder “放大快捷键”"):
        return
    help_text = "点击后按新的组合键，按 Esc 取消"
    idle = recorder.description
    check(idle.endswith("，" + help_text) and len(idle) > len(help_text) + 1,
          "its description gives the current combination, then the help: %r" % idle)
    combination = idle[: -len(help_text) - 1]
    check(x_focus("PDF 阅读快捷键"), "the settings window is on screen and takes the focus")
    pump(0.5)
    del events[:]
    do_action(recorder, "Press", "click", "press")
    recording = wait_for(lambda: recorder.description == "正在录制，按 Esc 取消", 10)
    check(bool(recording), "while recording its description reads “正在录制，按 Esc 取消”")
    check(wait_for(lambda: any(t.endswith("accessible-description") and d == "正在录制，按 Esc 取消"
                               for t, _, d in events), 5),
          "the change of description goes out as an event")
    check(wait_for(lambda: named_event("正在录制“放大”快捷键，按 Esc 取消。"), 5),
          "the announcement “正在录制“放大”快捷键…” goes out as a name change carrying it")

    # Switching to another application: no window of ours is active.
    x_focus_nothing()
    check(wait_for(lambda: named_event("已取消录制。"), 10),
          "with no window active, “已取消录制。” still goes out as a name change carrying it")
    check(wait_for(lambda: recorder.description == idle, 5),
          "the recorder reads its combination %r again" % combination)


def x_key(keys):
    """Types `keys` (xdotool syntax) into the window with the input focus."""
    subprocess.run(["xdotool", "key", keys], timeout=20, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    pump(0.5)


def x_click(x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y)], timeout=20)
    pump(0.3)
    subprocess.run(["xdotool", "click", "1"], timeout=20)
    pump(0.5)


def text_of(node):
    try:
        text = node.queryText()
        return text.getText(0, text.characterCount)
    except Exception:
        return None


def check_measuring():
    """The 测量值 label and the 测量结果 panel, after a distance measured on the drawing."""
    def titled(title):
        # Compared here: xdotool's name patterns do not take UTF-8 reliably.
        found = subprocess.run(["xdotool", "search", "--pid", str(proc.pid), "--name", "."],
                               capture_output=True, text=True, timeout=20).stdout.split()
        return [w for w in found if subprocess.run(["xdotool", "getwindowname", w], capture_output=True,
                                                    text=True, timeout=20).stdout.strip() == title]
    drawing = find(name="PDF 页面")
    reader = titled("PDF 浏览器")
    if not check(drawing is not None and len(reader) == 1, "the reader window is on screen for measuring"):
        return
    subprocess.run(["xdotool", "windowfocus", reader[0]], timeout=20,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # The settings window lies over the reader (there is no window manager to
    # stack them): it steps aside while the drawing is clicked, and comes back.
    places = []
    for window in titled("PDF 阅读快捷键"):
        shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                               capture_output=True, text=True, timeout=20).stdout
        fields = dict(line.split("=", 1) for line in shell.split() if "=" in line)
        places.append((window, fields.get("X", "0"), fields.get("Y", "0")))
        subprocess.run(["xdotool", "windowmove", window, "1700", "0"], timeout=20)
    pump(0.5)
    try:
        measure_on_the_drawing(drawing)
    finally:
        for window, x, y in places:
            subprocess.run(["xdotool", "windowmove", window, x, y], timeout=20)
        pump(0.5)


def measure_on_the_drawing(drawing):
    x_key("ctrl+shift+d")
    extents = drawing.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    x0, y0 = extents.x + extents.width // 2 - 60, extents.y + extents.height // 2
    x_click(x0, y0)
    x_click(x0 + 120, y0)
    label = wait_for(lambda: find(name="测量值", showing=True), 10)
    if check(label is not None, "the label “测量值” is on the bus once a distance is measured"):
        value = wait_for(lambda: text_of(label), 5) or ""
        check(value.endswith(" mm") and any(c.isdigit() for c in value),
              "its text is the value with its unit: %r" % value)
    x_key("Escape")
    tab = find(name="测量结果", role="page tab")
    if check(tab is not None, "the sidebar has the tab “测量结果”"):
        do_action(tab, "Press", "click", "press", "Activate", "SetFocus")
        listed = wait_for(lambda: find(name="测量结果列表", showing=True), 10)
        if check(listed is not None, "the tab shows the list “测量结果列表”"):
            rows = [node.name for node in walk(listed) if node is not listed and node.name]
            check(any(row.startswith("距离") and row.endswith("第 1 页") for row in rows),
                  "the list reads the measurement: %r" % rows)
        check(find(name="复制", role="push button", showing=True) is not None,
              "the tab shows the button “复制”")
        thumbs = find(name="缩略图", role="page tab")
        if thumbs is not None:
            do_action(thumbs, "Press", "click", "press", "Activate", "SetFocus")


def check_comparison():
    """A new version of the shown file is reloaded; comparing with the one it
    replaced shows the bar and its counter on the bus."""
    # The reopening from the recent menu has finished (it must not read the new version).
    wait_for(lambda: find(name="已打开 plan"), 10)
    pump(1.0)
    # Written beside it and renamed over it, as exporters save: the replaced
    # version keeps its own file.
    write_pdf(os.path.join(WORK, "plan.pdf.part"), label="Revised")
    os.replace(os.path.join(WORK, "plan.pdf.part"), os.path.join(WORK, "plan.pdf"))

    def enabled_item():
        item = find(name="与重新载入前对比", role="menu item")
        return item if item is not None and item.getState().contains(pyatspi.STATE_ENABLED) else None

    item = wait_for(enabled_item, 30)
    if not check(item is not None, "after the reload “与重新载入前对比” is an enabled menu item"):
        return
    do_action(item, "Press", "click", "press", "Trigger")
    def the_bar():
        # The bar itself (a panel or filler), not its title label of the same text.
        for node in walk(app_node()):
            try:
                if node.name == "对比" and node.getRoleName() != "label" and \
                        node.getState().contains(pyatspi.STATE_SHOWING):
                    return node
            except Exception:
                continue
        return None

    bar = wait_for(the_bar, 20)
    if not check(bar is not None, "the comparison bar is on the bus, named “对比”"):
        return

    def counter():
        for node in walk(bar):
            try:
                name = node.name
            except Exception:
                continue
            if name.startswith("变化 ") and " / " in name:
                return node
        return None

    found = wait_for(lambda: counter() is not None and counter().name != "变化 0 / 0", 30)
    node = counter() if found else None
    if not check(node is not None, "the counter is named “变化 0 / {n}” with changes found (%r)"
                 % (node.name if node is not None else None)):
        return
    total = node.name.split(" / ")[1]
    step = find(name="下一处变化", under=bar)
    if check(step is not None, "the bar has the button “下一处变化”"):
        do_action(step, "Press", "click", "press")
        check(wait_for(lambda: counter().name == "变化 1 / %s" % total, 10),
              "after one step the counter reads “变化 1 / %s”" % total)
    end = find(name="结束对比", under=bar)
    if check(end is not None, "the bar has the button “结束对比”"):
        do_action(end, "Press", "click", "press")
        check(wait_for(lambda: the_bar() is None, 10), "ending the comparison hides the bar")


if __name__ == "__main__":
    sys.exit(main())
