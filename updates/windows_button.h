#pragma once
// A plain push button that also tells its host when the window first opens it.

#include <QPushButton>

class WindowsButton : public QPushButton {
    Q_OBJECT
public:
    explicit WindowsButton(QWidget* parent = nullptr);

    // Called once, when the button is first shown; raises Open.
    virtual void Event_Open();

signals:
    void Open(WindowsButton* sender);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool mbOpened = false;
};
