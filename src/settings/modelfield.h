#pragma once

#include "providers/modelcatalog.h"
#include "providers/providersconfig.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace design {
class IconButton;
class Notice;
class PlainTextField;
class Popover;
class TextLabel;
} // namespace design

namespace settings {

/// The list of one provider row's models in the model field's popover: header with the row and a reload
/// control, a filter, the matching models (or the catalogue's error, the loading or empty text) and a count.
/// Clicking a model emits `picked` with its id.
class ModelList : public QWidget {
    Q_OBJECT
public:
    ModelList(ModelCatalog &catalog, const ProviderConfig &provider, const QString &current, QWidget *parent = nullptr);

    /// The catalogue's models of the row that the filter keeps, in the catalogue's order.
    QList<ModelInfo> results() const;
    static QList<ModelInfo> filtered(const QList<ModelInfo> &models, const QString &query);

    design::PlainTextField *filterField() const { return m_filter; }
    design::IconButton *reloadButton() const { return m_reload; }
    design::TextLabel *countLabel() const { return m_count; }
    /// The message shown in place of rows (error, loading, empty, no match); empty while rows show.
    QString message() const;
    /// The model rows now shown.
    QList<QAbstractButton *> rows() const;

signals:
    void picked(const QString &id);

private:
    void refresh();

    ModelCatalog &m_catalog;
    const ProviderConfig m_provider;
    const QString m_current;
    design::PlainTextField *m_filter;
    design::IconButton *m_reload;
    QWidget *m_spinner;
    design::Notice *m_notice;
    design::TextLabel *m_message;
    QScrollArea *m_scroll;
    QWidget *m_rowHolder;
    QVBoxLayout *m_rowLayout;
    design::TextLabel *m_count;
};

/// A model id field with a "Browse" button that lists the models of one provider row to pick from. Typing
/// is free; picking writes the model's id. Without a provider row or a catalogue the button is disabled.
class ModelField : public QWidget {
    Q_OBJECT
public:
    ModelField(ModelCatalog *catalog, const QString &placeholder, QWidget *parent = nullptr);

    /// The row whose models are offered; absent disables browsing.
    void setProvider(const std::optional<ProviderConfig> &provider);
    /// Sets the text unless the user is typing in the field.
    void showModel(const QString &model);

    design::PlainTextField *textField() const { return m_text; }
    QAbstractButton *browseButton() const { return m_browse; }
    /// The open list; null when the popover is closed.
    ModelList *list() const;

    /// Opens the popover (the Browse button's action).
    void browse();

signals:
    /// The user typed or picked a new model id.
    void edited(const QString &model);

private:
    ModelCatalog *m_catalog;
    std::optional<ProviderConfig> m_provider;
    design::PlainTextField *m_text;
    QAbstractButton *m_browse;
    QPointer<design::Popover> m_popover;
};

} // namespace settings
