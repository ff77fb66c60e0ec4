#pragma once

#include <QLayout>
#include <QList>
#include <QStyle>

namespace zv {

// Lays its items out in rows like words, starting a new row when one is full; for chips and short
// texts that wrap. Each row is aligned as the layout's alignment says (left unless set).
class FlowLayout final : public QLayout {
 public:
  explicit FlowLayout(QWidget* parent = nullptr, int horizontalSpacing = 6, int verticalSpacing = 6);
  ~FlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  int doLayout(const QRect& rect, bool testOnly) const;

  QList<QLayoutItem*> _items;
  int _hSpacing;
  int _vSpacing;
};

}  // namespace zv
