#pragma once

#include "platform_ui_export.h"

#include <QList>
#include <QObject>
#include <QPointer>

class TAction;
class TImageList;

// Owns actions (as their QObject parent) and runs their update handlers when the
// event loop goes idle, as the VCL does: just before the event dispatcher blocks.
// Tests call UpdateActions() directly.
class PLATFORM_UI_EXPORT TActionList : public QObject {
    Q_OBJECT
public:
    explicit TActionList(QObject *owner = nullptr);
    ~TActionList() override;

    QList<TAction *> actions() const { return m_actions; }
    TAction *actionByName(const QString &objectName) const;

    TImageList *Images() const;
    void SetImages(TImageList *images);  // not owned

    void UpdateActions();

    // While on, the actions' shortcuts are not dispatched by Qt: the form they sit on
    // looks them up in its order of action lists (TFormActionLists).
    bool ShortCutsByForm() const { return m_shortCutsByForm; }
    void SetShortCutsByForm(bool byForm);

private:
    friend class TAction;
    void add(TAction *action);
    void remove(TAction *action);
    QList<TAction *> m_actions;
    QPointer<TImageList> m_images;
    bool m_updating = false;
    bool m_shortCutsByForm = false;
};
