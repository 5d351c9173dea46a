#pragma once
// The workspace's histogram icons drawn by the Adjustment pane's histogram
// control, used without a window.
#include "flow/WorkspaceServices.h"
#include "ui/controls/HistoWnd2.h"

class CHistogramRenderer : public IHistogramRenderer
{
public:
    static IHistogramRenderer* Make() { return new CHistogramRenderer; }

    void SetSize(int width, int height) override { m_histogram.SetSize(width, height); }
    void SetLevels(int low, int high, int mid) override { m_histogram.SetLevels(low, high, mid); }
    void SetChannelMode(int mode) override { m_histogram.m_nDisplayMode = mode; }
    void SetHistogram(int* red, int* green, int* blue, int* brightness, int bins) override;
    const CQuickBitmap* GetPicture() const override { return &m_histogram.m_bmpDisplay; }

private:
    CHistoWnd2 m_histogram;
};
