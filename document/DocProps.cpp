#include "document/DocProps.h"

#include "document/Doc.h"

TDocProps& DocPropsOf(TDoc& doc)
{
    if (!doc.Props)
        doc.Props = new TDocProps;
    return *static_cast<TDocProps*>(doc.Props);
}
