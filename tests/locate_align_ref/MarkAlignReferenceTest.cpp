// The mark alignment step's mean centre against OpenCV's moments: shapes
// drawn by OpenCV, the mark's centroid from cv::moments of the thresholded
// rectangle, and the shift the step applied measured with cv::moments of the
// whole picture before and after.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <QString>

#include "StepDataHub.h"
#include "StepPluginLib.h"
#include "locate_align/AlignTestUtil.h"

namespace {

StepPluginLib& markAlign()
{
    return StepPluginLib::shared(QStringLiteral(ALIGN_REF_PLUGIN_DIR), "MarkAlign");
}

const int s_nW = 320; // a multiple of 4: colour rows carry no padding
const int s_nH = 240;

// Centroid (mean pixel index) of the non-zero pixels.
cv::Point2d centroid(const cv::Mat& cMask)
{
    const cv::Moments m = cv::moments(cMask, true);
    return cv::Point2d(m.m10 / m.m00, m.m01 / m.m00);
}

// The whole-pixel shift toward the target: truncated toward zero, either
// neighbour accepted where the value lies within 1e-3 of a whole number (the
// step sums in single precision).
bool shiftMatches(int nShift, double dValue)
{
    const double dNearest = std::round(dValue);
    if (std::fabs(dValue - dNearest) < 1e-3)
        return nShift == static_cast<int>(dNearest) || nShift == static_cast<int>(dNearest) - (dValue > 0 ? 1 : -1) ||
               nShift == static_cast<int>(std::trunc(dValue));
    return nShift == static_cast<int>(std::trunc(dValue));
}

} // namespace

TEST(MarkAlignReference, MeanCentreAgainstMoments)
{
    ASSERT_TRUE(markAlign().isLoaded()) << markAlign().errorString().toStdString();
    // Rectangle (60, 40, 150, 130): centre (60.5 + 75, 40.5 + 65).
    const cv::Rect cROI(60, 40, 150, 130);
    struct Shape
    {
        const char* pchName;
        void (*pfnDraw)(cv::Mat&);
    };
    const Shape aShapes[] = {
        {"ellipse",
         [](cv::Mat& m) {
             cv::ellipse(m, cv::Point(97, 81), cv::Size(23, 11), 33.0, 0, 360, 40, cv::FILLED, cv::LINE_8);
         }},
        {"triangle",
         [](cv::Mat& m) {
             std::vector<cv::Point> v = {{150, 60}, {195, 150}, {121, 133}};
             cv::fillPoly(m, std::vector<std::vector<cv::Point>>{v}, 40, cv::LINE_8);
         }},
        {"turned square",
         [](cv::Mat& m) {
             std::vector<cv::Point> v = {{130, 100}, {152, 113}, {139, 135}, {117, 122}};
             cv::fillPoly(m, std::vector<std::vector<cv::Point>>{v}, 40, cv::LINE_8);
         }},
        {"two parts",
         [](cv::Mat& m) {
             cv::circle(m, cv::Point(80, 60), 9, 40, cv::FILLED, cv::LINE_8);
             cv::rectangle(m, cv::Rect(170, 140, 31, 17), 40, cv::FILLED);
         }},
    };
    for (bool bColour : {false, true})
        for (int nBlack : {1, 0})
            for (const Shape& s : aShapes)
            {
                cv::Mat cGray(s_nH, s_nW, CV_8UC1, cv::Scalar(220));
                s.pfnDraw(cGray);
                // The mark: dark pixels (or, for a bright mark, the light ones) in the rectangle.
                cv::Mat cMark;
                if (nBlack == 1)
                    cv::threshold(cGray(cROI), cMark, 128, 255, cv::THRESH_BINARY_INV);
                else
                    cv::threshold(cGray(cROI), cMark, 128, 255, cv::THRESH_BINARY);
                const cv::Point2d cMean = centroid(cMark);
                // The step's point lies one pixel past the mean index (pixel
                // centres counted at + 0.5 twice).
                const double dWantX = (cROI.x + 0.5 + 0.5 * cROI.width) - (cROI.x + cMean.x + 1.0) + 3;
                const double dWantY = (cROI.y + 0.5 + 0.5 * cROI.height) - (cROI.y + cMean.y + 1.0) - 2;

                cv::Mat cInput = cGray;
                if (bColour)
                    cv::cvtColor(cGray, cInput, cv::COLOR_GRAY2BGR);
                StepDataHub* pcRAZ = StepDataHub::newInstance();
                unsigned char* puch = aligntest::storePixels(pcRAZ, 1, s_nW, s_nH, bColour);
                const size_t nBytes = cInput.total() * cInput.elemSize();
                std::memcpy(puch, cInput.data, nBytes);
                const QString strConfig =
                    QStringLiteral("<SrcPicType>%1</SrcPicType><SrcPicID>1</SrcPicID><ROINum>1</ROINum>"
                                   "<ROI1>%2,%3,%4,%5</ROI1><BlackObj>%6</BlackObj><ObjPosType>0</ObjPosType>"
                                   "<Threshold>128</Threshold><Transform>3,-2,0.000</Transform>")
                        .arg(bColour ? 0 : 1)
                        .arg(cROI.x)
                        .arg(cROI.y)
                        .arg(cROI.width)
                        .arg(cROI.height)
                        .arg(nBlack);
                const std::string strWhat =
                    std::string(s.pchName) + (bColour ? " colour" : " gray") + (nBlack ? " dark" : " bright");
                ASSERT_EQ(markAlign().execute(strConfig, pcRAZ), QString()) << strWhat;
                cv::Mat cOutput(s_nH, s_nW, bColour ? CV_8UC3 : CV_8UC1, puch);
                cv::Mat cOutGray = cOutput;
                if (bColour)
                    cv::cvtColor(cOutput, cOutGray, cv::COLOR_BGR2GRAY);
                // The shape moved as a whole (the drawn shape stays inside the picture).
                cv::Mat cBefore;
                cv::Mat cAfter;
                cv::threshold(cGray, cBefore, 128, 255, cv::THRESH_BINARY_INV);
                cv::inRange(cOutGray, 1, 128, cAfter);
                const cv::Point2d cMove = centroid(cAfter) - centroid(cBefore);
                const int nDx = static_cast<int>(std::lround(cMove.x));
                const int nDy = static_cast<int>(std::lround(cMove.y));
                EXPECT_NEAR(cMove.x, nDx, 1e-9) << strWhat;
                EXPECT_NEAR(cMove.y, nDy, 1e-9) << strWhat;
                EXPECT_TRUE(shiftMatches(nDx, dWantX)) << strWhat << ": dx " << nDx << " for " << dWantX;
                EXPECT_TRUE(shiftMatches(nDy, dWantY)) << strWhat << ": dy " << nDy << " for " << dWantY;
                StepDataHub::deleteInstance(pcRAZ);
            }
}
