#pragma once

// What assistive technology reads of a shortcut recorder button. Qt's push
// button interface has no place for the recorder's value (the combination, or
// "正在录制，按 Esc 取消" while recording): over AT-SPI only the name and the
// description reach a screen reader. The interface installed here keeps the
// button's name ("{command}快捷键") and puts the value in front of the help:
//   name        "放大快捷键"
//   description "Alt+=，点击后按新的组合键，按 Esc 取消"   (idle)
//               "正在录制，按 Esc 取消"                     (recording)
//   value       the value alone (QAccessible::Value)
// with the actions Press (starts recording, as a click does) and SetFocus.
// The button posts DescriptionChanged whenever its value changes.
//
// Installs a factory for PDFShortcutRecorderButton once per process; safe to
// call repeatedly. Thread: main thread.
void installPDFShortcutRecorderAccessibility();
