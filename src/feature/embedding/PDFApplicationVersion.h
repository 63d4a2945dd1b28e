#pragma once

#include <QString>
#include <optional>

// The version line shown in the viewer's status bar.
namespace PDFApplicationVersion {

// "版本 {v}（{build}）" when a non-empty build is given, otherwise "版本 {v}";
// v is the version, or "开发版" when it is absent or empty. No trimming.
QString displayText(const std::optional<QString>& version, const std::optional<QString>& build);

} // namespace PDFApplicationVersion
