// tessarin-tool pinyin: the pinyin initials of each line of UTF-8 text on standard input,
// taken through GBK as the program stores text.
#include "ToolCommand.h"

#include "platform/Pinyin.h"

#include <QTextStream>

#include <cstdio>

static ToolCommand cmd("pinyin", "pinyin < lines   (prints the pinyin initials of each UTF-8 line)",
                       [](const QStringList &args) -> int {
                           if (!args.isEmpty()) {
                               toolErr(QStringLiteral("tessarin-tool pinyin: takes no arguments\n"));
                               return 2;
                           }
                           QTextStream in(stdin);
                           QString line;
                           while (in.readLineInto(&line))
                               toolOut(tessarin::PinyinInitials(line) + u'\n');
                           return 0;
                       });
