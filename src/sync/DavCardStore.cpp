#include "sync/DavCardStore.h"

namespace tessarin
{

namespace
{

class DavCardStore : public DavLocalStore
{
public:
    bool addressBook() const override { return true; }
    QList<DavLocalItem> items() override { return {}; }
    QByteArray payload(const QString &) override { return {}; }
    Status apply(const QString &, const QByteArray &, DavLocalItem *) override
    {
        return Status::error(QStringLiteral("not ready"));
    }
    Status remove(const QString &) override { return Status::error(QStringLiteral("not ready")); }
};

} // namespace

std::unique_ptr<DavLocalStore> MakeDavCardStore(TDataSet &addrBook)
{
    (void)addrBook;
    return std::make_unique<DavCardStore>();
}

} // namespace tessarin
