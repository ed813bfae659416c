#include "sync/DavTaskStore.h"

namespace tessarin
{

namespace
{

class DavTaskStore : public DavLocalStore
{
public:
    bool addressBook() const override { return false; }
    QList<DavLocalItem> items() override { return {}; }
    QByteArray payload(const QString &) override { return {}; }
    Status apply(const QString &, const QByteArray &, DavLocalItem *) override
    {
        return Status::error(QStringLiteral("not ready"));
    }
    Status remove(const QString &) override { return Status::error(QStringLiteral("not ready")); }
};

} // namespace

std::unique_ptr<DavLocalStore> MakeDavTaskStore(TDataSet &task, const ICalTexts &texts)
{
    (void)task;
    (void)texts;
    return std::make_unique<DavTaskStore>();
}

} // namespace tessarin
