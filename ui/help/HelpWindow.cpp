#include "ui/help/HelpWindow.h"

#include "ui/framework/Controls.h"
#include "ui/framework/Startup.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>

using namespace birzha;
using namespace Qt::StringLiterals;

birzha::LazyForm<THelpForm> FormHelp;

namespace {

// The guide is read at about this many characters a line and this many lines a screen.
constexpr int GuideColumns = 96;
constexpr int GuideLines = 44;

// Shows the guide's own text and nothing else: whatever a document names outside itself (a picture,
// a style sheet, another page) is never loaded, from the disk or from the network.
class GuideBrowser : public QTextBrowser
{
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int /*type*/, const QUrl& /*name*/) override { return {}; }
};

} // namespace

QString birzha::guideText()
{
    QFile file(u":/help/guide.md"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

THelpForm::THelpForm() : TForm(QStringLiteral("Справка"))
{
    setObjectName(QStringLiteral("FormHelp"));
    setFrame(Frame::Sizeable);

    Guide = new GuideBrowser(this);
    Guide->setObjectName(QStringLiteral("Guide"));
    Guide->setOpenLinks(false);
    Guide->setOpenExternalLinks(false);
    Guide->setTabChangesFocus(true); // Tab leaves the text for the buttons, as it leaves a grid
    Guide->setMarkdown(guideText());
    AboutText = makeLabel(this, "AboutText", QString());
    AboutText->setTextFormat(Qt::RichText);
    AboutText->setWordWrap(true);
    AboutText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AboutText->hide();
    AboutButton = makeButton(this, "AboutButton", QStringLiteral("О программе"));
    CloseButton = makeButton(this, "CloseButton", QStringLiteral("Закрыть"), Bold);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(AboutButton);
    bottom->addStretch(1);
    bottom->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Guide, 1);
    layout->addWidget(AboutText);
    layout->addLayout(bottom);
    // The arrow and page keys read the guide at once.
    setFirstField(Guide);

    const QFontMetrics metrics = Guide->fontMetrics();
    int height = metrics.lineSpacing() * GuideLines;
    if (const QScreen* screen = this->screen())
        height = std::min(height, screen->availableGeometry().height() * 4 / 5);
    resize(metrics.averageCharWidth() * GuideColumns, height);

    on(AboutButton, &QPushButton::clicked, &THelpForm::AboutButtonClick);
    on(CloseButton, &QPushButton::clicked, &THelpForm::CloseButtonClick);
}

void THelpForm::openFrom(TForm* window)
{
    if (!isVisible() && window && window != this)
        setReturnWindow(window);
    makeVisible();
}

void THelpForm::AboutButtonClick()
{
    AboutText->setText(QStringLiteral("<b>БИРЖА, версия %1</b><br>Пульт оператора биржи ролевой экономической игры "
                                      "(birzha %1, Qt %2).")
                           .arg(consoleVersion(), QString::fromLatin1(qVersion())));
    AboutText->show();
}

void THelpForm::CloseButtonClick()
{
    closeForm();
}
