// What board browsing offers the other views on purpose: the catalog card and
// its menu (the "For You" feed draws its threads with them).
export { ThreadCard, type CatalogCardProps } from './cards/ThreadCard';
export { openThreadCardMenu } from './cards/threadCardMenu';
