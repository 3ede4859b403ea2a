#ifndef GRAYWEIGHTS_H
#define GRAYWEIGHTS_H

// Products of a gray conversion from three bytes a pixel, one table per byte
// (b0, b1, b2 in the order the camera delivers them); callers sum
// m_adB1 + m_adB2 + m_adB0 in that order.
struct GrayWeights
{
    double m_adB0[256];
    double m_adB1[256];
    double m_adB2[256];

    GrayWeights(double dW0, double dW1, double dW2)
    {
        for (int i = 0; i < 256; ++i)
        {
            m_adB0[i] = dW0 * i;
            m_adB1[i] = dW1 * i;
            m_adB2[i] = dW2 * i;
        }
    }
};

#endif
