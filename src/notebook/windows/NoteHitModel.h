// The notes a body search found, as a list of title and matching sentence. A sentence is
// made only when its row is shown, so that thousands of hits cost nothing until scrolled to.
#pragma once

#include "notebook/NoteSearch.h"

#include <QAbstractTableModel>
#include <QHash>

#include <functional>

namespace tessarin
{

class NoteHitModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using SentenceOf = std::function<QString(qint64 id)>;

    explicit NoteHitModel(QObject *parent = nullptr);

    void setHits(const QList<NoteHit> &hits, const SentenceOf &sentenceOf);
    qint64 idAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<NoteHit> m_hits;
    SentenceOf m_sentenceOf;
    mutable QHash<qint64, QString> m_sentences;
};

} // namespace tessarin
