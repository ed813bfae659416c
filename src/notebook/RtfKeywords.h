// The control words of RTF that the reader acts on, looked up by name. Words that name a
// destination whose content is not body text (headers, style sheets, document information)
// are one keyword, SkipDest.
#pragma once

#include <QByteArray>

namespace tessarin
{

enum class RtfKeyword {
    Unknown,
    // destinations
    FontTable,
    ColorTable,
    ListTable,
    ListOverrideTable,
    Pict,
    Pn,
    ShpPict,
    SkipDest,
    // document
    Ansicpg,
    Deff,
    Uc,
    U,
    Bin,
    // font and colour tables, lists
    F,
    Fcharset,
    Red,
    Green,
    Blue,
    List,
    ListLevel,
    LevelNfc,
    ListId,
    Ls,
    Ilvl,
    // pictures
    PngBlip,
    JpegBlip,
    PicWGoal,
    PicHGoal,
    PicScaleX,
    PicScaleY,
    // old-style numbering
    PnLvlBlt,
    PnLvlBody,
    PnLvlCont,
    PnDec,
    PnUcLtr,
    PnLcLtr,
    PnUcRm,
    PnLcRm,
    // characters
    Plain,
    B,
    I,
    Ul,
    UlNone,
    Strike,
    Fs,
    Af,
    Afs,
    Ab,
    Ai,
    Cf,
    Cb,
    Super,
    Sub,
    NoSuperSub,
    Up,
    Dn,
    Loch,
    Hich,
    Dbch,
    Rtlch,
    Ltrch,
    // paragraphs
    Par,
    Line,
    Tab,
    Pard,
    Ql,
    Qc,
    Qr,
    Qj,
    Li,
    Ri,
    Fi,
    Sb,
    Sa,
    Intbl,
    Itap,
    Trowd,
    Cellx,
    Cell,
    Row,
    NestCell,
    NestRow,
    // special characters
    EmDash,
    EnDash,
    Bullet,
    LQuote,
    RQuote,
    LDblQuote,
    RDblQuote,
    EmSpace,
    EnSpace,
};

// The keyword of a control word's name (without backslash and parameter); Unknown for
// words the reader ignores.
RtfKeyword rtfKeyword(const QByteArray &word);

} // namespace tessarin
