// tessarin-tool pinyin: the pinyin initials of each line of UTF-8 text on standard input,
// taken through GBK as the program stores text: the search key, or with --key the key of
// a user name.
#include "ToolCommand.h"

#include "platform/Pinyin.h"

#include <QTextStream>

#include <cstdio>

static ToolCommand
    cmd("pinyin",
        "pinyin [--key] < lines   (prints the pinyin initials of each UTF-8 line: the address\n"
        "                          book's search key; --key: the key of a user name, in which\n"
        "                          characters outside the fixed tables stay \"?\")",
        [](const QStringList &args) -> int {
            const bool userKey = args == QStringList{QStringLiteral("--key")};
            if (!args.isEmpty() && !userKey) {
                toolErr(QStringLiteral("tessarin-tool pinyin: takes only --key\n"));
                return 2;
            }
            QTextStream in(stdin);
            QString line;
            while (in.readLineInto(&line))
                toolOut((userKey ? tessarin::PinyinInitials(line) : tessarin::PinyinSearchInitials(line)) +
                        u'\n');
            return 0;
        });
