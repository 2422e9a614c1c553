#pragma once

// The upgrade window (Form1 of class TForm1) and the upgrade run.

#include "dbaccess/connection.h"
#include "dbaccess/query.h"
#include "schema-upgrade/holders.h"

#include <QWidget>
#include <memory>

class QFrame;
class QLabel;
class QPushButton;

namespace upgrade {

class UpgradeWindow : public QWidget {
    Q_OBJECT
public:
    // Creates every component; MyConnection1 connects to baza here, and a
    // failure leaves the constructor as a db::Error.
    explicit UpgradeWindow(QWidget* parent = nullptr);
    ~UpgradeWindow() override;

    QPushButton* continueButton() const { return button_; } // LMDSpeedButton1
    QLabel* versionLabel() const { return label1_; }        // Label1, hidden
    Holders& holders() const { return *holders_; }
    db::Connection& connection1() const { return *connection1_; }
    db::Connection& connection2() const { return *connection2_; }
    bool isRunning() const { return running_; }

    // LMDSpeedButton1Click: the upgrade run, its first error reported by
    // the program's default error handler.
    void continueClicked();

signals:
    // The run ended: `completed` after the stamp (the window then closes),
    // otherwise at the error that stopped it.
    void runFinished(bool completed);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void runUpgrade();

    std::unique_ptr<db::Connection> connection1_; // MyConnection1: baza, connected at creation
    std::unique_ptr<db::Connection> connection2_; // MyConnection2: test, at first use
    std::unique_ptr<Holders> holders_;            // the holders of the step list
    std::unique_ptr<db::Query> ver_;              // on MyConnection2
    std::unique_ptr<db::Query> baza1Set_;         // schema probe for baza1

    QFrame* panel1_ = nullptr;  // LMDSimplePanel1
    QFrame* panel2_ = nullptr;  // LMDSimplePanel2
    QLabel* label2_ = nullptr;
    QLabel* label1_ = nullptr;
    QPushButton* button_ = nullptr;
    bool shownOnce_ = false;
    bool running_ = false;
};

} // namespace upgrade
