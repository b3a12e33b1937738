/*
 * Passes a dataset's change notices on to listeners, and registers or unregisters this source with
 * the dataset as the link is made, moved or destroyed.
 */
#include "platform/data/DataSource.h"

#include "platform/data/DataSet.h"

TDataSource::TDataSource(QObject *owner) : QObject(owner) {}

TDataSource::~TDataSource()
{
    // The QPointer reads null once the dataset is destroyed, so a source may outlive it.
    if (m_dataSet)
        m_dataSet->detachDataSource(this);
}

TDataSet *TDataSource::DataSet() const
{
    return m_dataSet;
}

void TDataSource::SetDataSet(TDataSet *dataSet)
{
    if (dataSet == m_dataSet)
        return;
    if (m_dataSet)
        m_dataSet->detachDataSource(this);
    m_dataSet = dataSet;
    if (dataSet)
        dataSet->attachDataSource(this);
    emit dataSetChanged();
}

void TDataSource::deliver(bool rowsChanged)
{
    if (rowsChanged)
        emit dataSetChanged();
    else
        emit dataSetScrolled();
    if (OnDataChange)
        OnDataChange(this, nullptr);
}
