export { WatchlistView } from './watchlist/WatchlistView';
