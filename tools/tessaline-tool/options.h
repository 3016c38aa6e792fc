#pragma once
// Options that several commands of tessaline-tool share.
#include <QString>
#include <QStringList>
#include <optional>

// Takes "-s VALUE", "--size VALUE" or "--size=VALUE" out of args, wherever
// it stands. The value when the option is there (the last one counts),
// nothing when it is not; a missing value sets error.
std::optional<QString> takeSizeOption(QStringList& args, QString& error);
