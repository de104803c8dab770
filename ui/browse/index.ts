// What board browsing offers the rest of the page: its pages (Home, the board
// layout with the catalog, the board index), which the main chunk draws, and
// the catalog card with its menu (the "For You" feed draws its threads with
// them).
export { HomeView } from './home/HomeView';
export { BoardLayout } from './layout/BoardLayout';
export { BoardIndexView } from './layout/BoardIndexView';
export { ThreadCard, type CatalogCardProps } from './cards/ThreadCard';
export { openThreadCardMenu } from './cards/threadCardMenu';
/** The demo build's baseline page of the catalog for the benchmarks. */
export const loadCatalogBenchPages = () => import('./catalog/testing/catalogBenchPages');
/** The demo build's baseline page of Home for the benchmarks. */
export const loadHomeBenchPages = () => import('./home/testing/homeBenchPages');
