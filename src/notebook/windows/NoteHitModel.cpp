/*
 * Serves search hits as two columns: the note title and the sentence that matched. Sentences come
 * from a callback given with the hits. Each is made the first time its row is asked for and is
 * then cached by note id. setHits replaces hits, callback and cache together under a model reset.
 */
#include "notebook/windows/NoteHitModel.h"

#include "platform/LangFile.h"

namespace tessarin
{

NoteHitModel::NoteHitModel(QObject *parent) : QAbstractTableModel(parent) {}

void NoteHitModel::setHits(const QList<NoteHit> &hits, const SentenceOf &sentenceOf)
{
    beginResetModel();
    m_hits = hits;
    m_sentenceOf = sentenceOf;
    // Cached sentences belong to the old callback and search text, so they must not outlive it.
    m_sentences.clear();
    endResetModel();
}

qint64 NoteHitModel::idAt(int row) const
{
    // Rows out of range give -1, which callers treat as no note.
    return row >= 0 && row < m_hits.size() ? m_hits[row].id : -1;
}

int NoteHitModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_hits.size());
}

int NoteHitModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant NoteHitModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_hits.size()) return {};
    // The tooltip repeats the display text, so long sentences can be read in full.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    const NoteHit &hit = m_hits[index.row()];
    if (index.column() == 0) return hit.title;
    auto cached = m_sentences.constFind(hit.id);
    // m_sentences is mutable so that this const method can fill it. With no callback an empty
    // string is cached. Hits sharing an id share one entry.
    if (cached == m_sentences.cend())
        cached = m_sentences.insert(hit.id, m_sentenceOf ? m_sentenceOf(hit.id) : QString());
    return *cached;
}

QVariant NoteHitModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return GetLangStr(section == 0 ? QStringLiteral("NoteHitTitle") : QStringLiteral("NoteHitText"));
}

} // namespace tessarin
