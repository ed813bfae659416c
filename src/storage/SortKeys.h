// The sort keys of a dataset's rows, by rowid. Rowids are mostly dense (1 to N), so keys
// live in a vector indexed by rowid, which placing a row probes a dozen times per post; a
// rowid far beyond the others goes to a hash instead, so that one large rowid costs no
// large vector. Keys are never empty: an empty slot means no key.
#pragma once

#include <QByteArray>
#include <QHash>
#include <vector>

namespace tessarin
{

class SortKeys
{
public:
    // The key of `rowid`, or null when none is kept.
    const QByteArray *find(qint64 rowid) const
    {
        if (rowid >= 0 && rowid < qint64(m_dense.size()) && !m_dense[size_t(rowid)].isEmpty())
            return &m_dense[size_t(rowid)];
        // A key kept in the hash stays there when the vector grows past its rowid.
        if (m_sparse.isEmpty()) return nullptr;
        const auto it = m_sparse.constFind(rowid);
        return it == m_sparse.constEnd() ? nullptr : &*it;
    }

    const QByteArray &insert(qint64 rowid, const QByteArray &key)
    {
        remove(rowid);
        ++m_count;
        if (rowid >= 0 && rowid < denseLimit()) {
            if (rowid >= qint64(m_dense.size())) m_dense.resize(size_t(rowid) + 1);
            return m_dense[size_t(rowid)] = key;
        }
        return *m_sparse.insert(rowid, key);
    }

    void remove(qint64 rowid)
    {
        if (rowid >= 0 && rowid < qint64(m_dense.size()) && !m_dense[size_t(rowid)].isEmpty()) {
            m_dense[size_t(rowid)].clear();
            --m_count;
        }
        if (!m_sparse.isEmpty() && m_sparse.remove(rowid)) --m_count;
    }

    void clear()
    {
        m_dense.clear();
        m_sparse.clear();
        m_count = 0;
    }

private:
    // The vector may grow to twice the keys kept, plus a little.
    qint64 denseLimit() const { return 2 * (m_count + 1024); }

    std::vector<QByteArray> m_dense;
    QHash<qint64, QByteArray> m_sparse;
    qint64 m_count = 0;
};

} // namespace tessarin
