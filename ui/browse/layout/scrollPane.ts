import { createContext, useContext } from 'react';

/** The element that scrolls the catalog: the catalog pane, or the board route's own pane. */
export const CatalogScrollContext = createContext<HTMLElement | null>(null);

export const useCatalogScrollElement = () => useContext(CatalogScrollContext);
