#pragma once

#include <QMainWindow>
#include <QPointer>

#include <functional>

class QDockWidget;
class QuitNotice;

// The one application window, identified as "BrindleQuorumMainWindow" and
// titled "BrindleQuorum" (task switchers list windows by title). It shows
// either the onboarding or the main split view; each time a content is put in,
// the window takes that content's default size and minimum size. Neither ever
// asks for more than the screen's available area leaves inside the window
// frame, so on a small screen the whole window, and every control in it, stays
// on screen. A notice area across the top takes its room from the content,
// never from the screen. While a quit waits, its notice lies across the top of
// the content, whichever content is up.
//
// Main thread only.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    enum class Content { onboarding, main };

    static const QString mainWindowIdentifier;

    // Content sizes (the area below the menu bar). The least heights leave a
    // laptop's short screen (1280 x 720 logical, as at 150 %) room to make the
    // window shorter still; what is taller then scrolls within the screen.
    static constexpr QSize onboardingSize{980, 780};
    static constexpr QSize onboardingMinimumSize{920, 600};
    static constexpr QSize mainSize{1320, 860};
    static constexpr QSize mainMinimumSize{1240, 600};

    explicit MainWindow(QWidget* parent = nullptr);

    // Replaces the content (the previous one is hidden at once and deleted
    // later) and resizes the window for it.
    void setContent(QWidget* content, Content kind);
    // Puts `area` across the top, above every content; while it shows, the
    // content's minimum leaves room for it.
    void addNoticeArea(QDockWidget* area);
    // Gives the window a content's default and minimum size before the content is there.
    void sizeFor(Content kind);
    Content content() const { return m_content; }
    // The largest content size (below the menu bar, inside the window frame)
    // that the screen's available area has room for.
    QSize contentRoom() const;

    // Asked before the window closes; returning false keeps it open (the asker
    // closes it again when it is ready).
    void setCloseGuard(std::function<bool()> guard) { m_closeGuard = std::move(guard); }

    // Brings the window to the front, showing it when it was closed. On
    // Wayland it uses the token the request brought, or one of its own.
    void bringToFront();
    // None: the menu bar and the notice area are not the user's to hide, so
    // the Menu key and a right click on them open nothing.
    QMenu* createPopupMenu() override;

signals:
    // The window has been painted for the first time.
    void firstPainted();

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int menuBarHeight() const;
    // The height the notice area takes from the content while it shows.
    int noticeAreaHeight() const;
    // Sets the content's minimum size, bounded by the room on screen; with
    // `toDefault` also its default size, else only shrinks a window too big.
    // A window the compositor sized (tiled or maximised on Wayland) keeps its
    // size, and its minimum stays within it.
    void fitToScreen(bool toDefault);
    // Whether the compositor places the window (Wayland), not the window itself.
    static bool placedByCompositor();
    bool sizedByCompositor() const;
    void resizeTo(QSize size);
    void placeQuitNotice();

    Content m_content = Content::onboarding;
    std::function<bool()> m_closeGuard;
    bool m_painted = false;
    bool m_followsScreen = false;
    QPointer<QDockWidget> m_noticeArea;
    QuitNotice* m_quitNotice;
    // The largest window manager's frame allowed for so far.
    QMargins m_frame;
    // The size last asked for; a shown window of another size was sized by its compositor.
    QSize m_askedSize;
};
