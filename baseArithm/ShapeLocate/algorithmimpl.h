#ifndef ALGORITHMIMPL_H
#define ALGORITHMIMPL_H

// Contour-template store and matcher: prepared contour templates under int
// ids for the whole process, and the one- and several-object searches.
//
// A prepared template is an immutable record held by shared pointer: a load
// prepares a new record outside the table lock and swaps it in, and a search
// keeps its own reference for the whole search, so a reload never frees or
// changes what a running search reads.

#include <QMutex>

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class AlgorithmImpl
{
public:
    AlgorithmImpl() {}
    ~AlgorithmImpl() {}

    // One prepared template (never changed once in the table).
    struct TmplInfo
    {
        unsigned char m_bLoaded = 0;
        std::vector<unsigned char> m_vTmpl;        // crop, cw x ch, blurred (radius 2)
        std::vector<unsigned char> m_vTmplMask;    // crop of the mask (0/1), empty without a mask
        std::vector<unsigned char> m_vScaledTmpl;  // crop at the working scale
        std::vector<unsigned char> m_vScaledMask;  // mask crop at the working scale
        int m_nTmplWidth = 0;
        int m_nTmplHeight = 0;
        int m_nTmplX = 0;
        int m_nTmplY = 0;
        int m_nPicWidth = 0;
        int m_nPicHeight = 0;
        std::vector<short> m_vKeyPoints; // (x, y) pairs at the working scale
        int m_nKeyPointNum = 0;
        int m_nContrast = 50;
        float m_fScale = 1.0f;
        int m_nBorderSize = 0;
        int m_nLevel = 0; // key-point spacing level that won
        // What the record was made from (the run compares it with its config).
        std::shared_ptr<const void> m_pSource;
        int m_nMaxKeyPoints = 0;
        int m_nMinArea = 0;
    };
    using TmplInfoPtr = std::shared_ptr<const TmplInfo>;

    static int genTemplateID();
    // The clock genTemplateID reads (local time); null restores time().
    static void setClock(std::function<time_t()> fnClock);

    static bool IsTemplateLoaded(int nID);
    static bool getTemplateInfo(int nID, int& nCropX, int& nCropY, int& nCropWidth, int& nCropHeight, int& nWidth,
                                int& nHeight);
    static void setMainCharactorPos(int nID, int nPos);
    static int getMainCharactorPos(int nID);
    static int getCharactors(int nID, int* pnOut, int nMaxNum);
    static void loadTemplate(int nID, const unsigned char* puchGray, const unsigned char* puchMask, int nWidth,
                             int nHeight, int nContrast, int nMaxKeyPoints, int nMinArea,
                             std::shared_ptr<const void> pSource = std::shared_ptr<const void>());
    static float countMatchGray8(int nID, const unsigned char* puchImg, int nWidth, int nHeight, float fMaxRotation,
                                 float fMinMatchRatio, float* pfAngle, float* pfDx, float* pfDy, int nFlex,
                                 int* pnRegion, bool bUseGpu);
    static int countMatchGray8Ext(int nID, const unsigned char* puchImg, int nWidth, int nHeight, int nMinDistance,
                                  float fMaxRotation, float fMinMatchRatio, float fMinVerifyRatio, float* pfAngles,
                                  float* pfDxs, float* pfDys, float* pfConfidences, int nMaxCount, int nFlex,
                                  int* pnRegion, bool bUseGpu);

    // The prepared record of id (null when the table has none).
    static TmplInfoPtr record(int nID);
    // Pyramid level of the refinement for a working scale.
    static int refineLevel(float fScale);
    // Working scale for a crop of cw x ch.
    static float workingScale(int nCropWidth, int nCropHeight);

private:
    struct Entry
    {
        TmplInfoPtr pInfo;
        int nMainPos = 0;
    };
    static Entry lookUp(int nID, bool bCreate);
    struct Candidate;
    static bool searchCandidates(const TmplInfo& stInfo, int nMainPos, const unsigned char* puchImg, int nWidth,
                                 int nHeight, float fMaxRotation, float fMinMatchRatio, int nMergeDistance, int nFlex,
                                 const int* pnRegion, bool bUseGpu, std::vector<Candidate>& vCandidates,
                                 std::vector<unsigned char>& vBlurred, int& x0, int& y0);

    static QMutex s_cMutex;
    static std::map<int, Entry> s_mapMapTmplInfo;
};

#endif
