// What the shared dialog base does alike for every lookup, checked on each of the five dialogs.

#include "dialogs/AirWaybillFlowDialog.h"
#include "dialogs/ClearanceStatusDialog.h"
#include "dialogs/CompanyDialog.h"
#include "dialogs/ManifestDialog.h"
#include "dialogs/VesselRegistrationDialog.h"
#include "tests/support/DialogTest.h"

#include <QTest>

#include <functional>
#include <limits>
#include <memory>

namespace {

struct Lookup {
    const char *section;
    std::function<std::unique_ptr<QWidget>(DialogFixture &)> make;
};

template <typename Dialog>
Lookup lookup(const char *section)
{
    return {section, [](DialogFixture &fx) -> std::unique_ptr<QWidget> { return fx.make<Dialog>(); }};
}

const QList<Lookup> &lookups()
{
    static const QList<Lookup> all{
        lookup<dialogs::ClearanceStatusDialog>("TovrinStatus"),
        lookup<dialogs::AirWaybillFlowDialog>("TovrinGB319"),
        lookup<dialogs::ManifestDialog>("TovrinMFT"),
        lookup<dialogs::VesselRegistrationDialog>("TovrinVesReg"),
        lookup<dialogs::CompanyDialog>("TovrinTWCO"),
    };
    return all;
}

} // namespace

class TestLookupDialog : public DialogTest {
    Q_OBJECT
private slots:
    // A page that never answers counts as a failed navigation after the deadline of settings.ini,
    // stretched by the delay factor like every other wait, and never sooner than a minute.
    void navigationDeadline_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("factor");
        QTest::addColumn<int>("deadlineMs");
        for (int i = 0; i < lookups().size(); ++i) {
            const char *section = lookups().at(i).section;
            QTest::addRow("%s, 60 s × 1", section) << i << 60 << 1 << 60000;
            QTest::addRow("%s, 60 s × 3", section) << i << 60 << 3 << 180000;
            QTest::addRow("%s, 90 s × 2", section) << i << 90 << 2 << 180000;
            QTest::addRow("%s, 60 s × 0", section) << i << 60 << 0 << 60000;
            // Products beyond an int are held at what a timer takes.
            QTest::addRow("%s, 60 s × 195226", section) << i << 60 << 195226 << std::numeric_limits<int>::max();
            QTest::addRow("%s, largest setting × 1", section)
                << i << std::numeric_limits<int>::max() << 1 << std::numeric_limits<int>::max();
        }
    }
    void navigationDeadline()
    {
        QFETCH(int, index);
        QFETCH(int, seconds);
        QFETCH(int, factor);
        QFETCH(int, deadlineMs);
        const Lookup &l = lookups().at(index);
        m_fx->writeExchange(QByteArray("[System]\r\nSection=") + l.section + "\r\n[" + l.section + "]\r\nSaveMode=1\r\n");
        m_fx->context.delayFactor = factor;
        m_fx->context.settings.timing.navigationDeadline = seconds;
        const auto dialog = l.make(*m_fx);
        QCOMPARE(m_fx->browser->navigationDeadline(), deadlineMs);
        m_fx->messages(); // the status dialog reports its empty number keys
    }
};

QTEST_MAIN(TestLookupDialog)
#include "test_lookup_dialog.moc"
