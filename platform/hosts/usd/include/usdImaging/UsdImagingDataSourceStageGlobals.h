#pragma once
// What every data source of one stage shares: here, the time it is read at.

class UsdImagingDataSourceStageGlobals {
public:
    explicit UsdImagingDataSourceStageGlobals(double time = 0.0) : time(time) {}
    virtual ~UsdImagingDataSourceStageGlobals() = default;
    double GetTime() const { return time; }

private:
    double time;
};
