#include "app/HistogramRenderer.h"

#include "app/ServiceAdapters.h"

void CHistogramRenderer::SetHistogram(int* red, int* green, int* blue, int* brightness, int bins)
{
    gf::services::SetHistogram(m_histogram, red, green, blue, brightness, bins);
}
